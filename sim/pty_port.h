// The platform's pseudo-terminal pair, as the pty server needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hxsim {

class PtyPort {
public:
    PtyPort() = default;
    ~PtyPort() { Close(); }
    PtyPort(const PtyPort&) = delete;
    PtyPort& operator=(const PtyPort&) = delete;

    // Creates the pair, puts the slave in raw 8N1 and keeps one slave descriptor open so the
    // master never reports a hang-up while no client has the port open.
    bool Open(std::string* error);
    void Close();
    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Waits up to timeoutMs for input on the master (with wantWrite, also for room to write),
    // or for Wake; bytes read, 0 none, -1 the pty failed.
    long Read(uint8_t* buf, size_t cap, int timeoutMs, bool wantWrite = false);
    // Ends the current (or the next) wait in Read at once; any thread.
    void Wake();
    // Writes without blocking; bytes taken (possibly 0 when the slave's queue is full), -1 error.
    long Write(const uint8_t* buf, size_t len);
    // Bytes waiting on the slave side for a reader, and discarding them.
    size_t SlaveQueued() const;
    void FlushSlaveInput();

private:
    int m_master = -1;
    int m_slaveHold = -1;
    int m_wake[2] = {-1, -1};  // self-pipe that Wake writes to
    std::string m_slavePath;
};

}  // namespace hxsim
