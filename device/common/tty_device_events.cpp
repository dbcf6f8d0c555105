#include "tty_device_events.h"

#if defined(HX_HAVE_LIBUDEV)
#include <libudev.h>
#endif

struct CTtyDeviceEvents::Monitor {
#if defined(HX_HAVE_LIBUDEV)
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~Monitor()
    {
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
    }
#endif
};

CTtyDeviceEvents::~CTtyDeviceEvents() { delete m_monitor; }

bool CTtyDeviceEvents::Open()
{
#if defined(HX_HAVE_LIBUDEV)
    if (m_monitor) return true;
    auto* m = new Monitor;
    m->context = udev_new();
    if (m->context) m->monitor = udev_monitor_new_from_netlink(m->context, "udev");
    if (!m->monitor || udev_monitor_filter_add_match_subsystem_devtype(m->monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(m->monitor) < 0) {
        delete m;
        return false;
    }
    m_monitor = m;
    return true;
#else
    return false;
#endif
}

int CTtyDeviceEvents::Fd() const
{
#if defined(HX_HAVE_LIBUDEV)
    return m_monitor ? udev_monitor_get_fd(m_monitor->monitor) : -1;
#else
    return -1;
#endif
}

bool CTtyDeviceEvents::Drain()
{
    bool any = false;
#if defined(HX_HAVE_LIBUDEV)
    if (!m_monitor) return false;
    // The monitor's socket is non-blocking: read what is there.
    while (udev_device* device = udev_monitor_receive_device(m_monitor->monitor)) {
        udev_device_unref(device);
        any = true;
    }
#endif
    return any;
}
