// Console control events arrive on a thread of their own; the request is queued to the UI
// thread's event loop.
#include "shutdown_signals.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace {

// Points into the installed object's Impl, because the console handler receives no context; null
// while nothing is installed.
std::function<void()>* g_callback = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD type)
{
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (g_callback && QCoreApplication::instance()) {
            std::function<void()> callback = *g_callback;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [callback] { callback(); }, Qt::QueuedConnection);
        }
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

struct CShutdownSignals::Impl {
    std::function<void()> callback;
};

CShutdownSignals::CShutdownSignals() = default;

CShutdownSignals::~CShutdownSignals() { Uninstall(); }

bool CShutdownSignals::Install(std::function<void()> onRequest)
{
    if (m_impl) return false;
    m_impl = std::make_unique<Impl>();
    m_impl->callback = std::move(onRequest);
    // Set before registration, so the first event already finds it.
    g_callback = &m_impl->callback;
    return SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

void CShutdownSignals::Uninstall()
{
    if (!m_impl) return;
    // Unregistering comes before the pointer is cleared and Impl freed.
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_callback = nullptr;
    m_impl.reset();
}
