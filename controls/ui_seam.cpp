#include "ui_seam.h"

#include "resources/string_table.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <vector>
#include <QStringList>

namespace {

// Turns CRLF line ends into the plain newlines Qt uses; a lone carriage return is left as it is.
QString DialogText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

class CQtUiServices : public IUiServices {
public:
    int ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style) override
    {
        QMessageBox box(owner);
        box.setWindowTitle(UiCaption(captionId));
        box.setText(DialogText(text));
        // The style packs an icon and a button set into separate bit fields, so each is masked out
        // before comparing.
        switch (style & HX_MB_ICONMASK) {
        case HX_MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case HX_MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case HX_MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case HX_MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        switch (style & HX_MB_TYPEMASK) {
        case HX_MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case HX_MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
        case HX_MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case HX_MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
        }
        if (style & HX_MB_TOPMOST) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        switch (box.exec()) {
        case QMessageBox::Ok: return HX_IDOK;
        case QMessageBox::Yes: return HX_IDYES;
        case QMessageBox::No: return HX_IDNO;
        case QMessageBox::Retry: return HX_IDRETRY;
        // Cancel has no case of its own and ends here, as does a box closed without a button. A
        // box that offers only OK then reports HX_IDOK, since its caller has no cancel to handle.
        default: return (style & HX_MB_TYPEMASK) == HX_MB_OK ? HX_IDOK : HX_IDCANCEL;
        }
    }

    int AskChoice(QWidget* owner, const QString& text, int captionId, const QStringList& buttons, int defaultIndex) override
    {
        QMessageBox box(owner);
        box.setWindowTitle(UiCaption(captionId));
        box.setText(DialogText(text));
        box.setIcon(QMessageBox::Question);
        std::vector<QPushButton*> pushed;
        for (int i = 0; i < buttons.size(); ++i) {
            const bool last = i + 1 == buttons.size();
            pushed.push_back(box.addButton(buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        }
        if (pushed.empty()) return -1;
        if (defaultIndex >= 0 && defaultIndex < static_cast<int>(pushed.size())) box.setDefaultButton(pushed[static_cast<size_t>(defaultIndex)]);
        box.setEscapeButton(pushed.back());
        box.exec();
        for (size_t i = 0; i < pushed.size(); ++i)
            if (box.clickedButton() == pushed[i]) return static_cast<int>(i);
        return static_cast<int>(pushed.size()) - 1;
    }

    std::optional<QString> OpenFile(const FileDialogRequest& request) override { return RunFileDialog(request, false); }
    std::optional<QString> SaveFile(const FileDialogRequest& request) override { return RunFileDialog(request, true); }

    std::optional<QString> ChooseFolder(QWidget* owner, const QString& startFolder) override
    {
        const QString dir = QFileDialog::getExistingDirectory(owner, QString(), startFolder);
        // Qt returns an empty string when the user cancels.
        if (dir.isEmpty()) return std::nullopt;
        return QDir::toNativeSeparators(dir);
    }

    void BeginWaitCursor() override
    {
        // Qt stacks override cursors, so only the outermost begin sets one and only its matching
        // end restores it. Begin, begin, end, end sets and restores the cursor once.
        if (m_waitDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    void EndWaitCursor() override
    {
        // An unmatched end is ignored; otherwise the depth would go negative and the next begin
        // would not show the cursor.
        if (m_waitDepth <= 0) return;
        if (--m_waitDepth == 0) QApplication::restoreOverrideCursor();
    }

private:
    // Shared by open and save. Cancelling gives nullopt, and an accepted path comes back with the
    // platform's separators.
    static std::optional<QString> RunFileDialog(const FileDialogRequest& r, bool save)
    {
        QFileDialog dlg(r.owner, QString(), r.initialDir, QtFileFilter(r.filter));
        dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A save may name a new file, so an existing one is demanded only when opening with
        // fileMustExist.
        dlg.setFileMode(save || !r.fileMustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (save && !r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        // Appended by Qt when the typed name has no suffix.
        if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
        if (!r.initialName.isEmpty()) dlg.selectFile(r.initialName);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList files = dlg.selectedFiles();
        if (files.isEmpty()) return std::nullopt;
        return QDir::toNativeSeparators(files.first());
    }

    int m_waitDepth = 0;
};

// Not owned: whoever installs an override keeps it alive until it is replaced. Null selects the Qt
// services.
IUiServices* g_override = nullptr;

IUiServices& QtServices()
{
    // Built on first use and kept for the whole run, so the wait depth is shared by all callers.
    static CQtUiServices services;
    return services;
}

}  // namespace

IUiServices& UiServices() { return g_override ? *g_override : QtServices(); }

// Returns the earlier override, which may be null; passing that value back restores the former
// state, so nested replacements must be undone in reverse order.
IUiServices* SetUiServices(IUiServices* services)
{
    IUiServices* previous = g_override;
    g_override = services;
    return previous;
}

QString UiCaption(int captionId) { return QString::fromUtf8(LoadStringUtf8(captionId)); }

// Rewrites description and pattern pairs into Qt's form. "Text (*.txt)|*.txt|All|*.*||" loses its
// trailing empty parts, leaving two pairs, and becomes "Text (*.txt);;All (*)". Several patterns
// in one pair, such as "*.c;*.h", end up separated by spaces.
QString QtFileFilter(const QString& pipeFilter)
{
    QStringList parts = pipeFilter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    QStringList out;
    // Steps by pairs; a last description without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        QStringList patterns = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // In Qt "*.*" matches only names that contain a dot, while "*" matches every file.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        }
        const QString qtPatterns = patterns.join(QLatin1Char(' '));
        const QString shown = QLatin1Char('(') + pattern + QLatin1Char(')');
        // Removes a pattern list the description already ends with, so it isn't shown twice: "Text
        // (*.txt)" becomes "Text " before the list is added again.
        if (desc.endsWith(shown)) desc.chop(shown.size());
        else if (!desc.isEmpty() && !desc.endsWith(QLatin1Char(' '))) desc += QLatin1Char(' ');
        out << desc + QLatin1Char('(') + qtPatterns + QLatin1Char(')');
    }
    // Text without a single pair is passed on unchanged, which lets a filter already in Qt's form
    // through.
    if (out.isEmpty() && !pipeFilter.isEmpty()) out << pipeFilter;
    return out.join(QStringLiteral(";;"));
}
