// Self-pipe: the signal handler only writes one byte; a socket notifier on the UI thread reads
// it and calls the owner.
#include "shutdown_signals.h"

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Read end, then write end. Global because a signal handler receives no context pointer; -1 means
// no object has the hook installed.
int g_pipe[2] = {-1, -1};

void OnSignal(int)
{
    // write is one of the few calls allowed in a signal handler; Qt calls and allocation are not.
    const char byte = 1;
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written;
}

}  // namespace

struct CShutdownSignals::Impl {
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
};

CShutdownSignals::CShutdownSignals() = default;

CShutdownSignals::~CShutdownSignals() { Uninstall(); }

bool CShutdownSignals::Install(std::function<void()> onRequest)
{
    // The pipe is shared by the process, so a second object is refused while one is installed.
    if (m_impl || g_pipe[0] >= 0) return false;
    if (::pipe(g_pipe) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    // Non-blocking lets the drain loop end on an empty pipe and keeps the handler from hanging on
    // a full one.
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    auto impl = std::make_unique<Impl>();
    impl->notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(impl->notifier.get(), &QSocketNotifier::activated, impl->notifier.get(), [callback = std::move(onRequest)] {
        char buffer[16];
        bool any = false;
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) any = true;
        // Signals that pile up before the loop runs are drained together and give one call.
        if (any && callback) callback();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, &impl->oldInt);
    ::sigaction(SIGTERM, &sa, &impl->oldTerm);
    m_impl = std::move(impl);
    return true;
}

// Handlers are restored first, so OnSignal cannot write to a closed descriptor; the notifier goes
// before the descriptor it watches.
void CShutdownSignals::Uninstall()
{
    if (!m_impl) return;
    ::sigaction(SIGINT, &m_impl->oldInt, nullptr);
    ::sigaction(SIGTERM, &m_impl->oldTerm, nullptr);
    m_impl->notifier.reset();
    m_impl.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}
