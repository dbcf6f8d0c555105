#include "xedit.h"

#include "private_messages.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>

CXEdit::CXEdit(QWidget* parent) : QLineEdit(parent)
{
    // White and black while it takes input; a disabled edit keeps the style's greyed look, so
    // it never looks editable while a task holds the window.
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    setPalette(pal);
    connect(this, &QLineEdit::textChanged, this, &CXEdit::OnTextChanged);
    // Deletions, cuts and pastes are changes of the user too, not only typed characters.
    connect(this, &QLineEdit::textEdited, this, [this] { m_changed = 1; });
}

// The balloon is created without a parent, so the edit deletes it; the QPointer is null if it has
// already gone.
CXEdit::~CXEdit() { delete m_balloon.data(); }

int CXEdit::ControlId() const
{
    bool ok = false;
    const int id = objectName().toInt(&ok);
    return ok ? id : 0;
}

void CXEdit::ShowBalloon(const QString& title, const QString& text, int icon, int id)
{
    if (!m_balloon) {
        m_balloon = new CBalloonWnd();
        if (!m_balloon->CreateTipWindow(this)) return;
        m_balloon->SetHideOnFocusLoss(false);
    }
    const int caretX = cursorRect().center().x();
    const QPoint top = mapToGlobal(QPoint(caretX, 0));
    // The anchor is a strip 4 pixels wide around the caret and as tall as the edit, in screen
    // coordinates.
    m_balloon->ShowTip(title, text, icon, this, QRect(top.x() - 2, top.y(), 4, height()), id, -1);
}

void CXEdit::ShowBalloonTip(const QString& title, const QString& text, int icon)
{
    ShowBalloon(title, text, icon, -1);
}

void CXEdit::HideBalloon(int id)
{
    if (m_balloon) m_balloon->RemoveEntry(id);
}

void CXEdit::OnTextChanged()
{
    // With the default m_notifyOnFocusLoss of 1, suppressed is the resting state, so a plain
    // setText stops here and leaves m_changed alone.
    if (m_suppressChange != 0) return;
    m_changed = 1;
    if (!OnChangeFilter()) emit enChange(this);
}

void CXEdit::SetTextNotifying(const QString& text)
{
    // setText emits textChanged before it returns, so the flag has to be 0 around the call. A text
    // equal to the current one emits nothing.
    m_suppressChange = 0;
    setText(text);
    m_suppressChange = m_notifyOnFocusLoss;
}

void CXEdit::HandleFocusLoss()
{
    OnKillFocusHook();
    if (m_changed == 0) return;
    if (Validate()) {
        m_suppressChange = 0;
        emit enChange(this);
        m_suppressChange = m_notifyOnFocusLoss;
    }
    // Cleared after a failed validation too, so the same change is not tried again at the next
    // focus loss.
    m_changed = 0;
}

void CXEdit::MoveToNextField(bool backward)
{
    focusNextPrevChild(!backward);
    // A focus move normally reaches HandleFocusLoss through focusOutEvent. When the focus stays
    // here or the window is inactive, that event does not come, so the call is made directly.
    if (hasFocus() || !window()->isActiveWindow()) HandleFocusLoss();
}

bool CXEdit::event(QEvent* e)
{
    // Tab has to be caught here because QWidget::event uses it to change the focus before
    // keyPressEvent is called.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (plain) {
                // Shift+Tab keeps its usual meaning of going back; Enter always goes on.
                const bool back = k->key() == Qt::Key_Backtab ||
                                  (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
                MoveToNextField(back);
                return true;
            }
            break;
        default: break;
        }
    }
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_CHAR) {
        TypeChar(static_cast<char32_t>(m->WParam()));
        return true;
    }
    return QLineEdit::event(e);
}

void CXEdit::keyPressEvent(QKeyEvent* e)
{
    const QString text = e->text();
    // Editing and navigation keys are keys, not characters.
    const bool isKey = text.isEmpty() || e->key() == Qt::Key_Delete || text == QStringLiteral("\x7f") ||
                       (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (isKey) {
        if (OnKeyDownFilter(e->key(), e->isAutoRepeat() ? 2 : 1, 0)) QLineEdit::keyPressEvent(e);
        return;
    }
    // Backspace carries the text \b, so it arrives here as a character and OnCharFilter has to
    // accept code 8 for it to delete. A surrogate pair counts as one character.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() == 1) {
        CharPressed(e, chars.front());
        return;
    }
    for (uint c : chars) TypeChar(c);
}

void CXEdit::TypeChar(char32_t ch)
{
    // Tab and Enter as characters are never inserted: they only move on to the next field.
    if (ch == U'\t' || ch == U'\r') {
        focusNextPrevChild(true);
        return;
    }
    QKeyEvent k(QEvent::KeyPress, ch == U'.' ? Qt::Key_Period : Qt::Key_unknown, Qt::NoModifier,
                QString::fromUcs4(&ch, 1));
    CharPressed(&k, ch);
}

void CXEdit::CharPressed(QKeyEvent* e, char32_t ch)
{
    // Keeps the insertion below from emitting enChange at once, even when m_notifyOnFocusLoss is
    // 0; the change waits in m_changed.
    m_suppressChange = 1;
    QString message;
    if (OnCharFilter(ch, e->isAutoRepeat() ? 2 : 1, 0, message)) {
        QLineEdit::keyPressEvent(e);
        m_suppressChange = m_notifyOnFocusLoss;
        m_changed = 1;
        return;
    }
    if (!message.isEmpty()) {
        ShowBalloon(QStringLiteral("Input Error"), message, kIconError, 1);
        m_suppressChange = m_notifyOnFocusLoss;
    }
}

void CXEdit::keyReleaseEvent(QKeyEvent* e)
{
    if (OnKeyUpFilter(e->key(), e->isAutoRepeat() ? 2 : 1, 0)) QLineEdit::keyReleaseEvent(e);
}

void CXEdit::focusInEvent(QFocusEvent* e)
{
    OnSetFocusHook();
    QLineEdit::focusInEvent(e);
}

void CXEdit::focusOutEvent(QFocusEvent* e)
{
    // A context menu borrows the focus without the user leaving the field, and so does a
    // platform that focuses the balloon as it appears (the focus comes straight back).
    const bool toOwnBalloon = e->reason() == Qt::ActiveWindowFocusReason && m_balloon && m_balloon->HasFocusUninvited();
    if (e->reason() != Qt::PopupFocusReason && !toOwnBalloon) HandleFocusLoss();
    QLineEdit::focusOutEvent(e);
}

void CXEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Committed text goes through the character rules like typed text; no composition is shown.
    const QList<uint> chars = e->commitString().toUcs4();
    // Each character is judged on its own, so a refused one is left out and the rest can still go
    // in.
    for (uint c : chars) TypeChar(c);
    e->accept();
}
