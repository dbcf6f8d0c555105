/*
 * Counts nested requests to keep the machine awake and passes just the outermost pair on to the
 * system: the first Begin switches the screen saver and sleep off, the End that matches it
 * switches them back. Callers reach the one shared object through KeepAwake, unless an override is
 * installed. The count has no lock.
 */
#include "keep_awake.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(HX_HAVE_QTDBUS)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace {

class CPlatformKeepAwake : public IKeepAwake {
public:
    void Begin() override
    {
        // The attempt counts even if the calls below fail, so a nested Begin does not try again.
        if (m_depth++ > 0) return;
#if defined(_WIN32)
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
        // ES_CONTINUOUS holds the state for the calling thread until its next such call, so End
        // must run on the thread that ran Begin.
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED);
#elif defined(HX_HAVE_QTDBUS)
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), bus);
        if (!saver.isValid()) return;
        QDBusReply<uint> reply = saver.call(QStringLiteral("Inhibit"), QCoreApplication::applicationName(),
                                            QStringLiteral("Recording radar data"));
        if (reply.isValid()) {
            m_cookie = reply.value();
            m_inhibited = true;
        }
#endif
    }

    void End() override
    {
        // An End without a Begin is ignored. With depth 2 the first End leaves 1 and returns; the
        // second reaches 0 and goes on.
        if (m_depth == 0 || --m_depth > 0) return;
#if defined(_WIN32)
        SystemParametersInfoW(SPI_SETSCREENSAVEACTIVE, 1, nullptr, 0);
        SetThreadExecutionState(ES_CONTINUOUS);
#elif defined(HX_HAVE_QTDBUS)
        if (!m_inhibited) return;
        m_inhibited = false;
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"), QDBusConnection::sessionBus());
        if (saver.isValid()) saver.call(QStringLiteral("UnInhibit"), m_cookie);
#endif
    }

private:
    int m_depth = 0;
#if defined(HX_HAVE_QTDBUS)
    uint m_cookie = 0;
    bool m_inhibited = false;
#endif
};

IKeepAwake* g_override = nullptr;

}  // namespace

IKeepAwake& KeepAwake()
{
    static CPlatformKeepAwake platform;
    return g_override ? *g_override : platform;
}

IKeepAwake* SetKeepAwake(IKeepAwake* keepAwake)
{
    IKeepAwake* previous = g_override;
    g_override = keepAwake;
    return previous;
}
