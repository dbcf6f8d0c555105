#include "dialog_builder.h"

#include "digital_edit.h"
#include "ui_font.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

Qt::Alignment TextAlignment(uint32_t style)
{
    const Qt::Alignment h = (style & DLG_STYLE_CENTER)  ? Qt::AlignHCenter
                            : (style & DLG_STYLE_RIGHT) ? Qt::AlignRight
                                                        : Qt::AlignLeft;
    return h | Qt::AlignTop;
}

QPushButton* NewButton(QWidget* parent, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    // Enter does nothing in the pages: no button is a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QWidget* DefaultWidget(const DlgControl& c, QWidget* parent, const QString& text)
{
    switch (c.kind) {
    case DlgControlKind::Static: {
        auto* l = new QLabel(parent);
        // Set before the text so that characters such as '<' are shown as they are, not taken for
        // rich text.
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setAlignment(TextAlignment(c.style));
        l->setWordWrap((c.style & DLG_STYLE_WORDWRAP) != 0);
        if (c.style & DLG_STYLE_BORDER) l->setFrameStyle(QFrame::Box | QFrame::Plain);
        return l;
    }
    case DlgControlKind::Picture: {
        // A picture's template text only names it; its content is drawn by its owner.
        auto* l = new QLabel(parent);
        if (c.style & DLG_STYLE_BORDER) l->setFrameStyle(QFrame::Box | QFrame::Plain);
        return l;
    }
    case DlgControlKind::Edit: {
        if (c.style & DLG_STYLE_MULTILINE) {
            auto* e = new QPlainTextEdit(parent);
            e->setPlainText(text);
            e->setReadOnly((c.style & DLG_STYLE_READONLY) != 0);
            return e;
        }
        QLineEdit* e = nullptr;
        if (c.style & DLG_STYLE_NUMBER) {
            auto* d = new CDigitalEdit(parent);
            // This type admits neither '-' nor '.', so a page that needs them has to choose
            // another type or supply its own edit.
            d->SetValueType(EDIT_VALUE_UINT32);
            e = d;
        } else {
            e = new QLineEdit(parent);
        }
        e->setText(text);
        e->setReadOnly((c.style & DLG_STYLE_READONLY) != 0);
        if (c.style & DLG_STYLE_CENTER) e->setAlignment(Qt::AlignCenter);
        else if (c.style & DLG_STYLE_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    }
    case DlgControlKind::Button:
    case DlgControlKind::DefPushButton: return NewButton(parent, text);
    case DlgControlKind::CheckBox:
        if (c.style & DLG_STYLE_PUSHLIKE) {
            auto* b = NewButton(parent, text);
            b->setCheckable(true);
            return b;
        }
        return new QCheckBox(text, parent);
    case DlgControlKind::RadioButton:
        if (c.style & DLG_STYLE_PUSHLIKE) {
            auto* b = NewButton(parent, text);
            b->setCheckable(true);
            // Exclusion works among buttons with the same parent. As all controls are children of
            // the page, a group box does not separate two sets of radio buttons.
            b->setAutoExclusive(true);
            return b;
        }
        return new QRadioButton(text, parent);
    case DlgControlKind::GroupBox: return new QGroupBox(text, parent);
    case DlgControlKind::ComboBox: {
        auto* cb = new QComboBox(parent);
        // Without the drop-down-list style the user may also type into the box.
        cb->setEditable((c.style & DLG_STYLE_DROPDOWNLIST) == 0);
        return cb;
    }
    case DlgControlKind::Progress: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        p->setTextVisible(false);
        return p;
    }
    case DlgControlKind::Custom:
    default: return new QWidget(parent);
    }
}

// Template text for a widget that a page's factory made.
void ApplyText(QWidget* w, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
}

// Decides whether '&' marks are removed from the text: labels lose them, while buttons and group
// boxes keep them for Qt to interpret.
bool IsLabelKind(DlgControlKind k) { return k == DlgControlKind::Static || k == DlgControlKind::Picture; }

}  // namespace

QRect DlgRectToPixels(int x, int y, int cx, int cy)
{
    return QRect(x * kDluPixelsX, y * kDluPixelsY, cx * kDluPixelsX, cy * kDluPixelsY);
}

QRect DlgControlRect(const DlgControl& c)
{
    // A combo box's template height includes its drop-down list; the closed box is one line.
    const int cy = c.kind == DlgControlKind::ComboBox ? std::min(c.cy, 14) : c.cy;
    return DlgRectToPixels(c.x, c.y, c.cx, cy);
}

QString DlgDisplayText(const char* utf8, bool forLabel)
{
    // A null text is treated as empty.
    QString t = QString::fromUtf8(utf8 ? utf8 : "");
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (forLabel) {
        QString out;
        out.reserve(t.size());
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == QLatin1Char('&')) {
                // "R&&D &Name" becomes "R&D Name": the pair yields one '&' and the extra step
                // skips its second half, which would otherwise be read as a new mark.
                if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) {
                    out += QLatin1Char('&');
                    ++i;
                }
                continue;  // a lone '&' marks a mnemonic, which labels do not show
            }
            out += t[i];
        }
        return out;
    }
    return t;
}

int BuildDialogFromTemplate(QWidget* page, const DlgTemplate& tmpl, UiLanguage language, const DlgWidgetFactory& factory)
{
    // A null page yields 0 here, whereas the overload taking an id reports an unknown template as
    // -1.
    if (!page) return 0;
    page->resize(tmpl.cx * kDluPixelsX, tmpl.cy * kDluPixelsY);
    page->setFont(InterfaceFont(PointsToPixels(kDialogFontPoints)));
    const char* caption = DlgCaption(tmpl, language);
    if (caption && *caption) page->setWindowTitle(QString::fromUtf8(caption));

    // Collected here and lowered after the loop, because a sibling created later is stacked above
    // earlier ones. The last box lowered ends up at the very bottom.
    std::vector<QWidget*> groups;
    int count = 0;
    for (const DlgControl& c : tmpl.controls) {
        const QString text = DlgDisplayText(DlgText(c, language), IsLabelKind(c.kind));
        QWidget* w = factory ? factory(c, page) : nullptr;
        if (w) {
            // A factory may have used another parent; without this the page would not own the
            // widget and DlgItem, which searches direct children, would miss it.
            if (w->parentWidget() != page) w->setParent(page);
            // An empty template text leaves whatever text the factory gave the widget.
            if (c.kind != DlgControlKind::Picture && !text.isEmpty()) ApplyText(w, text);
        } else {
            w = DefaultWidget(c, page, text);
        }
        w->setObjectName(QString::number(c.id));
        w->setGeometry(DlgControlRect(c));
        // Only the hidden case is set explicitly; the other controls appear together with the
        // page.
        if (c.style & DLG_STYLE_HIDDEN) w->setVisible(false);
        if (c.style & DLG_STYLE_DISABLED) w->setEnabled(false);
        if (c.kind == DlgControlKind::GroupBox) groups.push_back(w);
        ++count;
    }
    // Group boxes frame their controls from behind.
    for (QWidget* g : groups) g->lower();
    return count;
}

int BuildDialogFromTemplate(QWidget* page, int templateId, const DlgWidgetFactory& factory)
{
    const DlgTemplate* t = FindDialogTemplate(templateId);
    if (!t) return -1;
    return BuildDialogFromTemplate(page, *t, CurrentUiLanguage(), factory);
}

QWidget* DlgItem(const QWidget* page, int controlId)
{
    if (!page) return nullptr;
    // The search stops at direct children, so an equal id inside a nested page is not returned by
    // mistake.
    return page->findChild<QWidget*>(QString::number(controlId), Qt::FindDirectChildrenOnly);
}
