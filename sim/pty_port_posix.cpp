// POSIX pseudo-terminals. Windows has none that serial code can open by name: the in-process
// transport stands in there, and Open reports that plainly.
#include "pty_port.h"

#if !defined(_WIN32)

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace hxsim {

namespace {
// Reads errno, so call it straight after the failing call, before another library call can
// overwrite the value.
std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
}  // namespace

bool PtyPort::Open(std::string* error)
{
    Close();
    std::string err;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        if (error) *error = Errno("posix_openpt");
        return false;
    }
    const char* name = nullptr;
    if (grantpt(master) != 0) err = Errno("grantpt");
    else if (unlockpt(master) != 0) err = Errno("unlockpt");
    else if (!(name = ptsname(master))) err = Errno("ptsname");
    int slave = -1;
    if (err.empty() && name) {
        slave = ::open(name, O_RDWR | O_NOCTTY);
        if (slave < 0) err = Errno("open slave");
    }
    if (err.empty()) {
        termios tio{};
        if (tcgetattr(slave, &tio) != 0) {
            err = Errno("tcgetattr");
        } else {
            cfmakeraw(&tio);
            tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
            tio.c_cflag |= CS8 | CLOCAL | CREAD;
            tio.c_cc[VMIN] = 0;
            tio.c_cc[VTIME] = 0;
            cfsetispeed(&tio, B115200);
            cfsetospeed(&tio, B115200);
            if (tcsetattr(slave, TCSANOW, &tio) != 0) err = Errno("tcsetattr");
        }
    }
    if (err.empty()) {
        const int flags = fcntl(master, F_GETFL);
        if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) err = Errno("fcntl");
    }
    // A child process (the tool started by a test) must not inherit either side: a copy of the
    // master would keep the link up after the simulator dropped it.
    for (int fd : {master, slave})
        if (err.empty() && fd >= 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) err = Errno("fcntl");
    int wake[2] = {-1, -1};
    if (err.empty() && ::pipe(wake) != 0) err = Errno("pipe");
    for (int fd : wake) {
        if (err.empty() && fd >= 0 &&
            (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0))
            err = Errno("fcntl");
    }
    if (!err.empty()) {
        for (int fd : wake)
            if (fd >= 0) ::close(fd);
        if (slave >= 0) ::close(slave);
        ::close(master);
        if (error) *error = err;
        return false;
    }
    m_wake[0] = wake[0];
    m_wake[1] = wake[1];
    m_master = master;
    m_slaveHold = slave;
    m_slavePath = name;
    return true;
}

void PtyPort::Close()
{
    if (m_master >= 0) ::close(m_master);
    if (m_slaveHold >= 0) ::close(m_slaveHold);
    for (int& fd : m_wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    m_master = m_slaveHold = -1;
}

void PtyPort::Wake()
{
    if (m_wake[1] < 0) return;
    const char b = 1;
    (void)!::write(m_wake[1], &b, 1);  // a full pipe already wakes
}

long PtyPort::Read(uint8_t* buf, size_t cap, int timeoutMs, bool wantWrite)
{
    if (m_master < 0) return -1;
    pollfd pfd[2] = {{m_master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {m_wake[0], POLLIN, 0}};
    const int r = ::poll(pfd, m_wake[0] >= 0 ? 2 : 1, timeoutMs);
    if (r < 0) return errno == EINTR ? 0 : -1;
    if (r == 0) return 0;
    if (m_wake[0] >= 0 && (pfd[1].revents & POLLIN)) {
        char drain[64];
        while (::read(m_wake[0], drain, sizeof drain) > 0) {
        }
    }
    if (pfd[0].revents & (POLLERR | POLLNVAL)) return -1;
    if (!(pfd[0].revents & POLLIN)) return 0;
    const ssize_t n = ::read(m_master, buf, cap);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    return static_cast<long>(n);
}

long PtyPort::Write(const uint8_t* buf, size_t len)
{
    if (m_master < 0) return -1;
    const ssize_t n = ::write(m_master, buf, len);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    return static_cast<long>(n);
}

size_t PtyPort::SlaveQueued() const
{
    int n = 0;
    if (m_slaveHold < 0 || ::ioctl(m_slaveHold, TIOCINQ, &n) != 0 || n < 0) return 0;
    return static_cast<size_t>(n);
}

void PtyPort::FlushSlaveInput()
{
    if (m_slaveHold >= 0) tcflush(m_slaveHold, TCIFLUSH);
}

}  // namespace hxsim

#else  // _WIN32

namespace hxsim {

bool PtyPort::Open(std::string* error)
{
    if (error) *error = "pseudo-terminals are not supported on this platform; use the in-process simulator";
    return false;
}
void PtyPort::Close() {}
void PtyPort::Wake() {}
long PtyPort::Read(uint8_t*, size_t, int, bool) { return -1; }
long PtyPort::Write(const uint8_t*, size_t) { return -1; }
size_t PtyPort::SlaveQueued() const { return 0; }
void PtyPort::FlushSlaveInput() {}

}  // namespace hxsim

#endif
