// The line above the charts (what was loaded, how much of it is shown, why a recording
// stopped) and the mouse help that steps aside once the charts have been used.
#include "data_process_dlg.h"

#include "data_process_texts.h"
#include "controls/dialog_builder.h"
#include "charts/wave_wnd.h"
#include "resources/string_ids.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cmath>

using namespace capture_page;

namespace {

// Seconds as h:mm:ss (with tenths below a minute).
QString Duration(double seconds)
{
    if (!(seconds >= 0.0)) seconds = 0.0;
    if (seconds < 60.0) return QString::asprintf("%.1f s", seconds);
    const auto whole = static_cast<long long>(std::llround(seconds));
    return QString::asprintf("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
}

// The path shortened to width by the middle of its folder, its last part kept whole.
QString ShortenKeepingLastPart(const QFontMetrics& fm, const QString& path, int width)
{
    if (fm.horizontalAdvance(path) <= width) return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return path;  // a bare name stays whole
    const QString last = path.mid(slash);  // with its slash
    const QString head = path.left(slash);
    const int room = width - fm.horizontalAdvance(last);
    const QString ellipsis(QChar(0x2026));
    if (room <= fm.horizontalAdvance(ellipsis)) return ellipsis + last;
    return fm.elidedText(head, Qt::ElideMiddle, room) + last;
}

}  // namespace

void CDataProcessDlg::CreateInfoLabel()
{
    // Between the save path row and the charts, the width of the page.
    m_infoLabel = new QLabel(this);
    m_infoLabel->setObjectName(QString::number(kInfoLabel));
    m_infoLabel->setGeometry(DlgRectToPixels(2, 32, 335, 8));
    m_infoLabel->setTextFormat(Qt::PlainText);
    m_infoLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_infoLabel->installEventFilter(this);
}

void CDataProcessDlg::LayOutInfoRow()
{
    // Template units: the button row ends at 32; the line (two lines of text when it needs
    // them) and the button take 34 to 52, the charts 54 to 214 (rows of 76 and 80).
    if (m_infoLabel) {
        m_infoLabel->setGeometry(DlgRectToPixels(2, 34, 274, 18));
        m_infoLabel->setWordWrap(true);
        m_infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (auto* suggest = findChild<QWidget*>(QStringLiteral("4110"), Qt::FindDirectChildrenOnly)) {
        suggest->setStyleSheet(QString());
        suggest->setGeometry(DlgRectToPixels(278, 36, 59, 14));
    }
    const QRect charts[3] = {DlgRectToPixels(2, 54, 167, 76), DlgRectToPixels(170, 54, 167, 76), DlgRectToPixels(2, 134, 335, 80)};
    for (int i = 0; i < 3; ++i)
        if (m_charts[i]) m_charts[i]->setGeometry(charts[i]);
}

QString CDataProcessDlg::InfoText() const { return m_infoText; }

void CDataProcessDlg::SetInfo(const QString& text, const QString& shrinkable)
{
    m_infoText = text;
    m_infoShrinkable = shrinkable;
    FitInfoText();
}

void CDataProcessDlg::FitInfoText()
{
    if (!m_infoLabel) return;
    // One line the width of the page: the folder of the path in it loses its middle first, so
    // the counts and the advice stay readable, but never its last part (the file or folder the
    // line is about); only then is the line's end cut. The tooltip has it all.
    const QFontMetrics fm = m_infoLabel->fontMetrics();
    // Two lines where the label holds two, less what breaking at words costs.
    const int lines = std::clamp((m_infoLabel->height() + 4) / std::max(1, fm.lineSpacing()), 1, 2);
    const int width = lines * m_infoLabel->width() - (lines - 1) * 8 * fm.averageCharWidth();
    QString shown = m_infoText;
    const int at = m_infoShrinkable.isEmpty() ? -1 : static_cast<int>(shown.indexOf(m_infoShrinkable));
    if (fm.horizontalAdvance(shown) > width && at >= 0) {
        const int rest = fm.horizontalAdvance(shown) - fm.horizontalAdvance(m_infoShrinkable);
        shown.replace(at, m_infoShrinkable.size(), ShortenKeepingLastPart(fm, m_infoShrinkable, width - rest));
    }
    m_infoLabel->setText(fm.elidedText(shown, Qt::ElideRight, width));
    m_infoLabel->setToolTip(m_infoText);
}

void CDataProcessDlg::ShowLoadSummary()
{
    if (!m_loadedOk) {
        SetInfo(QString());
        return;
    }
    const double f = m_settings.fps;
    const int64_t shown = m_series.Count();
    const QString name = QFileInfo(QString::fromStdString(m_loadPath)).fileName();
    const QString duration = Duration(static_cast<double>(m_loadRecords) / f);
    QString text = m_loadRecords == 1 ? FormatTexts(kLoadedOneText, {name, duration})
                                      : FormatTexts(kLoadedText, {name, QString::number(static_cast<qlonglong>(m_loadRecords)), duration});
    if (m_loadRecords > shown) {
        // The slice duration sizes the series: say which part is shown and how to see the rest.
        const int64_t needed = static_cast<int64_t>(std::ceil(static_cast<double>(m_loadRecords) / f));
        const QString part = QString::number(static_cast<qlonglong>(shown));
        if (needed <= CAPTURE_SLICE_MAX_S && CaptureCapacity(needed, f) >= m_loadRecords)
            text += FormatTexts(kShownPartText, {part, Duration(static_cast<double>(shown) / f),
                                                 QString::number(static_cast<qlonglong>(needed))});
        else
            text += FormatTexts(kShownPartExportText, {part, Duration(static_cast<double>(shown) / f)});
    }
    SetInfo(text, name);
}

void CDataProcessDlg::ShowRecordingStopped()
{
    const std::vector<std::string> files = RecordedFiles();
    const QString folder = QString::fromStdString(m_settings.savePath);
    const QString last = files.empty() ? QString() : QFileInfo(QString::fromStdString(files.back())).fileName();
    SetInfo(files.size() == 1 ? FormatTexts(kLinkLostOneText, {folder, last})
                              : FormatTexts(kLinkLostText, {QString::number(static_cast<qlonglong>(files.size())), folder, last}),
            folder);
}

void CDataProcessDlg::WithoutMouseHelp(const std::function<void()>& take)
{
    if (m_helpDismissed) {
        take();
        return;
    }
    // A hidden window's charts take their size on their first picture, which draws their
    // texts anew: settled first, so that the help stays out.
    QImage settle(1, 1, QImage::Format_ARGB32_Premultiplied);
    for (CWaveWnd* w : m_charts)
        if (w) w->render(&settle, QPoint(), QRegion(0, 0, 1, 1));
    SetMouseHelp(QString());
    take();
    SetMouseHelp(Text(strid::kScrollCtrlZoomYX));
}

void CDataProcessDlg::SetMouseHelp(const QString& help)
{
    // The help's text item of each chart, as SetupChart places it.
    constexpr uint64_t kHelpItem[3] = {6, 5, 3};
    for (int i = 0; i < 3; ++i)
        if (m_charts[i]) m_charts[i]->SetText(kHelpItem[i], help, Trunc(8 * m_scale), 0x7FFFFFFF, 1, 2);
}

void CDataProcessDlg::DismissMouseHelp()
{
    if (m_helpDismissed) return;
    m_helpDismissed = true;
    SetMouseHelp(QString());
}
