// Tells the main window when the serial ports may have changed, so that it enumerates them
// (a scan of the system's devices, milliseconds long) only then instead of on every tick:
// - Linux with libudev: a socket notifier on a udev monitor of the tty subsystem;
// - everywhere with a /dev folder: a cheap check of the device folders' modification stamps
//   on the window's tick (a container without udevd sends no udev events);
// - elsewhere (Windows): every tick counts as a change.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CPortWatch : public QObject {
    Q_OBJECT
public:
    explicit CPortWatch(QObject* parent = nullptr);
    ~CPortWatch() override;

    // The folders whose stamps the tick compares (default /dev and /dev/serial/by-id; tests
    // choose their own).
    void SetWatchedFolders(std::vector<std::string> folders);
    // True when a watched folder changed since the last call (or this is the first), or the
    // platform offers nothing to compare.
    bool FoldersChanged();

signals:
    // A udev event of the tty subsystem arrived.
    void DeviceEvent();

private:
    struct Udev;
    std::unique_ptr<Udev> m_udev;
    std::vector<std::string> m_folders;
    std::string m_stamp;
    bool m_stamped = false;
};
