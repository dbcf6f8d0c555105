#if !defined(_WIN32)

#include "port_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CPortLock::~CPortLock() { Release(); }

bool CPortLock::TryAcquire(const std::string& devicePath, std::string* error, bool* busy)
{
    Release();
    if (busy) *busy = false;
    // Non-blocking and no controlling terminal: the descriptor only carries the lock and must
    // not wait for a modem line or take the terminal over.
    const int fd = ::open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + devicePath + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        *error = devicePath + " is not a serial device";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        if (busy) *busy = e == EWOULDBLOCK;
        *error = e == EWOULDBLOCK ? devicePath + " is in use by another provisioning run or the tool's window"
                                  : "cannot lock " + devicePath + ": " + std::strerror(e);
        return false;
    }
    m_fd = fd;
    return true;
}

void CPortLock::Release()
{
    if (m_fd >= 0) {
        ::close(m_fd);  // drops the lock
        m_fd = -1;
    }
}

#endif
