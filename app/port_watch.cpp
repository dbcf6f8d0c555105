/*
 * Detects port changes in two independent ways. With libudev, the constructor sets up a monitor
 * whose socket notifier emits DeviceEvent from the event loop; if a set-up step fails, m_udev
 * stays null and only the folder check is left. That check compares a text stamp of the watched
 * folders with the one kept from the previous call, so each call moves the baseline.
 */
#include "port_watch.h"

#include <QSocketNotifier>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#if defined(HX_HAVE_LIBUDEV)
#include <libudev.h>
#endif

struct CPortWatch::Udev {
#if defined(HX_HAVE_LIBUDEV)
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    ~Udev()
    {
        // The notifier goes first, since it watches the descriptor that belongs to the monitor.
        notifier.reset();
        if (monitor) udev_monitor_unref(monitor);
        if (context) udev_unref(context);
    }
#endif
};

CPortWatch::CPortWatch(QObject* parent) : QObject(parent), m_folders{"/dev", "/dev/serial/by-id"}
{
#if defined(HX_HAVE_LIBUDEV)
    auto u = std::make_unique<Udev>();
    u->context = udev_new();
    if (u->context) u->monitor = udev_monitor_new_from_netlink(u->context, "udev");
    if (u->monitor && udev_monitor_filter_add_match_subsystem_devtype(u->monitor, "tty", nullptr) >= 0 &&
        udev_monitor_enable_receiving(u->monitor) >= 0) {
        const int fd = udev_monitor_get_fd(u->monitor);
        u->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        udev_monitor* monitor = u->monitor;
        connect(u->notifier.get(), &QSocketNotifier::activated, this, [this, monitor] {
            bool any = false;
            // The monitor's socket is non-blocking: read what is there.
            while (udev_device* device = udev_monitor_receive_device(monitor)) {
                udev_device_unref(device);
                any = true;
            }
            // Several events read in one go give a single signal.
            if (any) emit DeviceEvent();
        });
        // Reached only when each step worked; otherwise u's destructor releases what was created.
        m_udev = std::move(u);
    }
#endif
}

// Defined here because unique_ptr needs the complete Udev to delete it.
CPortWatch::~CPortWatch() = default;

void CPortWatch::SetWatchedFolders(std::vector<std::string> folders)
{
    m_folders = std::move(folders);
    // The old stamp describes other folders, so the next check reports a change.
    m_stamped = false;
}

bool CPortWatch::HasDeviceEvents() const
{
#if defined(HX_HAVE_LIBUDEV)
    return m_udev && m_udev->notifier;
#else
    return false;
#endif
}

bool CPortWatch::FoldersChanged()
{
#if defined(_WIN32)
    return true;
#else
    // A node or link added or removed changes its folder's modification time and size.
    std::string stamp;
    for (const std::string& folder : m_folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) {
            // A folder that cannot be read gets its own mark, so its appearing or vanishing
            // changes the stamp.
            stamp += "-;";
            continue;
        }
#if defined(__APPLE__)
        const auto& m = st.st_mtimespec;
#else
        const auto& m = st.st_mtim;
#endif
        // Inode 5, time 100 s and 7 ns, size 60 give "5:100.7:60;".
        stamp += std::to_string(st.st_ino) + ":" + std::to_string(m.tv_sec) + "." + std::to_string(m.tv_nsec) + ":" +
                 std::to_string(st.st_size) + ";";
    }
    const bool changed = !m_stamped || stamp != m_stamp;
    m_stamp = std::move(stamp);
    m_stamped = true;
    return changed;
#endif
}
