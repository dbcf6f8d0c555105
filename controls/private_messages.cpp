/*
 * Carries a message number and two values through Qt's event system, either queued or delivered
 * directly, and recognises such events again on arrival.
 */
#include "private_messages.h"

namespace {
QEvent::Type GenericMessageType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
}  // namespace

QEvent::Type CWindowMessageEvent::TypeFor(unsigned message)
{
    // Messages such as HX_WM_CHAR (0x0102 = 258) lie below QEvent::User (1000) and would collide
    // with Qt's built-in types, hence the registered one.
    if (message >= HX_WM_PRIVATE_1280 && message <= HX_WM_PRIVATE_1282) return static_cast<QEvent::Type>(message);
    return GenericMessageType();
}

const CWindowMessageEvent* CWindowMessageEvent::From(const QEvent* e)
{
    if (!e) return nullptr;
    const auto t = static_cast<unsigned>(e->type());
    // The type only preselects; the cast then confirms the class, since another event may carry
    // the same number.
    if ((t >= HX_WM_PRIVATE_1280 && t <= HX_WM_PRIVATE_1282) || e->type() == GenericMessageType())
        return dynamic_cast<const CWindowMessageEvent*>(e);
    return nullptr;
}

bool PostWindowMessage(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (!target) return false;
    // Qt deletes a posted event after delivery, so it must be on the heap; sendEvent leaves
    // ownership with the caller.
    QCoreApplication::postEvent(target, new CWindowMessageEvent(message, wParam, lParam));
    return true;
}

bool SendWindowMessage(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (!target) return false;
    CWindowMessageEvent e(message, wParam, lParam);
    return QCoreApplication::sendEvent(target, &e);
}
