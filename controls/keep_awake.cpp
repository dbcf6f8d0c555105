#include "keep_awake.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {

class PlatformKeepAwake : public IKeepAwake {
public:
#if defined(_WIN32)
    void SetScreenSaverActive(bool active) override
    {
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, active ? 1 : 0, nullptr, 0);
    }
    void SetExecutionState(uint32_t flags) override { SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags)); }
#else
    void SetScreenSaverActive(bool) override
    {
    }
    void SetExecutionState(uint32_t flags) override
    {
        const bool keepOn = (flags & (HX_ES_DISPLAY_REQUIRED | HX_ES_SYSTEM_REQUIRED)) != 0;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), bus);
        if (!saver.isValid()) return;
        saver.setTimeout(500);
        if (keepOn && m_cookie == 0) {
            QDBusReply<uint32_t> reply = saver.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                                    QStringLiteral("Realtime data"));
            if (reply.isValid()) m_cookie = reply.value();
        } else if (!keepOn && m_cookie != 0) {
            saver.call(QStringLiteral("UnInhibit"), m_cookie);
            m_cookie = 0;
        }
    }

private:
    uint32_t m_cookie = 0;
#endif
};

IKeepAwake* g_override = nullptr;

}  // namespace

IKeepAwake& KeepAwake()
{
    static PlatformKeepAwake platform;
    return g_override ? *g_override : platform;
}

IKeepAwake* SetKeepAwake(IKeepAwake* keepAwake)
{
    // The pointer is only borrowed: the caller keeps the override alive while it is installed.
    IKeepAwake* previous = g_override;
    g_override = keepAwake;
    return previous;
}
