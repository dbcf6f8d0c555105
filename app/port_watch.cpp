#include "port_watch.h"

#include "device/common/tty_device_events.h"

#include <QSocketNotifier>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

struct CPortWatch::Udev {
    CTtyDeviceEvents events;
    std::unique_ptr<QSocketNotifier> notifier;
};

CPortWatch::CPortWatch(QObject* parent) : QObject(parent), m_folders{"/dev", "/dev/serial/by-id"}
{
    auto u = std::make_unique<Udev>();
    if (!u->events.Open()) return;
    u->notifier = std::make_unique<QSocketNotifier>(u->events.Fd(), QSocketNotifier::Read);
    CTtyDeviceEvents* events = &u->events;
    connect(u->notifier.get(), &QSocketNotifier::activated, this, [this, events] {
        if (events->Drain()) emit DeviceEvent();
    });
    m_udev = std::move(u);
}

// Defined here because unique_ptr needs the complete Udev to delete it.
CPortWatch::~CPortWatch() = default;

void CPortWatch::SetWatchedFolders(std::vector<std::string> folders)
{
    m_folders = std::move(folders);
    // The old stamp describes other folders, so the next check reports a change.
    m_stamped = false;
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
