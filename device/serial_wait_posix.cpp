/*
 * Waits for serial input and for a wake-up from another thread in one poll call, with the read end
 * of a pipe polled beside the port. Wake writes a byte that stays in the pipe until Wait drains
 * it, so a wake sent before Wait begins still ends it at once, and several wakes merge into one.
 * If the pipe cannot be created, Supported returns false.
 */
#ifndef _WIN32
#include "serial_wait.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace hxdev {

SerialWaiter::SerialWaiter()
{
    int fds[2];
    if (::pipe(fds) == 0) {
        // Non-blocking mode lets the drain loop end on an empty pipe and keeps Wake from stalling
        // on a full one.
        for (int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
}

SerialWaiter::~SerialWaiter()
{
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    if (m_wakeWrite >= 0) ::close(m_wakeWrite);
}

bool SerialWaiter::Supported() const { return m_wakeRead >= 0; }

unsigned SerialWaiter::Wait(intptr_t handle, int timeoutMs)
{
    pollfd fds[2] = {{static_cast<int>(handle), POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeoutMs);
    if (r < 0) return errno == EINTR ? 0u : static_cast<unsigned>(kHangUp);
    unsigned result = 0;
    if (fds[0].revents & POLLIN) result |= kReadable;
    // poll reports these conditions even though only POLLIN was requested.
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) result |= kHangUp;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
        result |= kWoken;
    }
    return result;
}

void SerialWaiter::Wake()
{
    if (m_wakeWrite >= 0) {
        const char one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeWrite, &one, 1);  // a full pipe is already awake
    }
}

}  // namespace hxdev
#endif
