// Events of the system's tty devices (a serial adapter plugged or unplugged), from a udev
// monitor where libudev is (Linux). No event loop of its own: the owner waits on Fd() (a
// socket notifier, poll) and calls Drain() when it is readable. Where there is no udev (other
// systems, a container without udevd) Open() fails or no event ever comes, so owners also look
// on a timer.
#pragma once

class CTtyDeviceEvents {
public:
    CTtyDeviceEvents() = default;
    ~CTtyDeviceEvents();
    CTtyDeviceEvents(const CTtyDeviceEvents&) = delete;
    CTtyDeviceEvents& operator=(const CTtyDeviceEvents&) = delete;

    // Starts receiving the tty subsystem's events; false where udev is not available.
    bool Open();
    // The monitor's non-blocking socket; -1 when not open.
    int Fd() const;
    // Reads what has arrived; true when it held any event.
    bool Drain();

private:
    struct Monitor;
    Monitor* m_monitor = nullptr;
};
