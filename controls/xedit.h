// A single-line edit that filters typed characters, explains refusals in a balloon at the
// caret, and tells its dialog of a change only once the user has finished with the field
// (focus loss, Tab or Enter), through enChange(). Programmatic text changes never notify.
#pragma once

#include "balloon_wnd.h"

#include <QLineEdit>
#include <QPointer>

class CXEdit : public QLineEdit {
    Q_OBJECT
public:
    enum { kIconInformation = 1,
           kIconWarning = 2,
           kIconError = 3 };

    explicit CXEdit(QWidget* parent = nullptr);
    ~CXEdit() override;

    // Shows (or updates) the balloon entry id at the caret. icon: 1 information, 2 warning, 3 error.
    void ShowBalloon(const QString& title, const QString& text, int icon, int id);
    // The edit's own balloon request: an anonymous entry, matched again by its texts.
    void ShowBalloonTip(const QString& title, const QString& text, int icon);
    // Removes the balloon entry id; the balloon hides when nothing is left.
    void HideBalloon(int id);
    // Null until the first balloon.
    CBalloonWnd* Balloon() const { return m_balloon.data(); }

    // The control id (objectName as a decimal number; 0 when it is none).
    int ControlId() const;
    bool IsChanged() const { return m_changed != 0; }

    // One character typed by the user, through the same path as a key press.
    void TypeChar(char32_t ch);
    // The focus-loss handling: notifies the dialog when the text changed and passes validation.
    void HandleFocusLoss();

signals:
    // The user finished a change (or a limit correction replaced the text).
    void enChange(CXEdit* edit);

protected:
    // Hooks for derived edits, with the base behaviour.
    virtual bool OnCharFilter(char32_t ch, int repeat, int flags, QString& message) { return true; }
    virtual bool OnKeyDownFilter(int key, int repeat, int flags) { return true; }
    virtual bool OnKeyUpFilter(int key, int repeat, int flags) { return true; }
    virtual bool OnChangeFilter() { return false; }  // true stops the notification
    virtual void OnSetFocusHook() {}
    virtual void OnKillFocusHook() {}
    virtual bool Validate() { return true; }

    // Replaces the text and lets that change notify the dialog (limit corrections).
    void SetTextNotifying(const QString& text);

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

    int m_notifyOnFocusLoss = 1;
    int m_onlyWhenChanged = 1;
    int m_changed = 0;
    int m_suppressChange = 1;

private:
    void OnTextChanged();
    void CharPressed(QKeyEvent* e, char32_t ch);
    void MoveToNextField(bool backward);

    QPointer<CBalloonWnd> m_balloon;
};
