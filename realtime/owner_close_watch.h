// Ends a dialog of the realtime page together with the application window: a dialog that
// runs its own loop, or sits modeless beside the window, would otherwise keep the process
// alive (and the module in command mode) after a termination signal closed the window.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class COwnerCloseWatch : public QObject {
    Q_OBJECT
public:
    // onClose runs once per close event of owner's window (before the window's own handler,
    // so a worker can be stopped before the window's closing sequence talks to the module)
    // and when the application is about to quit.
    COwnerCloseWatch(QObject* parent, std::function<void()> onClose);
    // Watches owner's top-level window; null watches nothing.
    void Watch(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::function<void()> m_onClose;
    QPointer<QWidget> m_window;
};
