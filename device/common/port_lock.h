// An advisory lock on a serial port's device for a whole job that opens and closes the port
// several times (provisioning): a second job, or the window, that asks for the same port's lock
// is refused instead of taking the port between two of the job's steps. The lock goes with the
// process (closing, crashing, being killed), so a stale one never stays behind.
#pragma once

#include <string>

class CPortLock {
public:
    CPortLock() = default;
    ~CPortLock();
    CPortLock(const CPortLock&) = delete;
    CPortLock& operator=(const CPortLock&) = delete;

    // devicePath: "/dev/ttyUSB0", a /dev/serial/by-id link (followed), a pty. False with a text
    // when another holder has it or the device cannot be opened. Where the system has no such
    // lock the port's own exclusive open does the job, and this always succeeds.
    // busy (optional) tells a port another holder has apart from one that cannot be opened.
    bool TryAcquire(const std::string& devicePath, std::string* error, bool* busy = nullptr);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};
