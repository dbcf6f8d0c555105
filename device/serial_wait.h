// Wakeable wait on an open serial port's native handle, and hang-up detection. QSerialPort
// waits cannot be interrupted and may not report a pseudo-terminal hang-up as an error, so the
// I/O thread waits here where the platform allows it.
#pragma once

#include <cstdint>

namespace hxdev {

class SerialWaiter {
public:
    enum : unsigned { kReadable = 1,
                      kHangUp = 2,
                      kWoken = 4 };

    SerialWaiter();
    ~SerialWaiter();
    SerialWaiter(const SerialWaiter&) = delete;
    SerialWaiter& operator=(const SerialWaiter&) = delete;

    // False where the platform has no such wait; callers then poll the port briefly.
    bool Supported() const;
    // Waits up to timeoutMs; returns a mask of the flags above (0 on time-out).
    unsigned Wait(intptr_t handle, int timeoutMs);
    // Any thread.
    void Wake();

private:
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};

}  // namespace hxdev
