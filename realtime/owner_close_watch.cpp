/*
 * Runs a callback when the watched top-level window receives a close event, and again when the
 * application is about to quit. The window is held in a QPointer, so one that has been destroyed
 * reads as null.
 */
#include "owner_close_watch.h"

#include <QCoreApplication>
#include <QEvent>

COwnerCloseWatch::COwnerCloseWatch(QObject* parent, std::function<void()> onClose)
    : QObject(parent), m_onClose(std::move(onClose))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_onClose) m_onClose();
        });
}

void COwnerCloseWatch::Watch(QWidget* owner)
{
    QWidget* window = owner ? owner->window() : nullptr;
    // Watching the same window again changes nothing. For another window the old filter is removed
    // first, so its close no longer runs the callback.
    if (window == m_window.data()) return;
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
}

bool COwnerCloseWatch::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_window.data() && e->type() == QEvent::Close && m_onClose) m_onClose();
    return QObject::eventFilter(watched, e);
}
