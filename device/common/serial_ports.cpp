// Port enumeration through Qt's serial port information.
#include "serial_ports.h"

#include "path_utf8.h"
#include "serial_access_platform.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

// Starts from the virtual ports and adds those Qt reports, so the name check below lets a virtual
// port hide a system port of the same name. Each added port is registered on the way, which gives
// it the number used for sorting.
std::vector<SerialPortEntry> EnumerateSerialPorts()
{
    std::vector<SerialPortEntry> ports = VirtualSerialPorts();
    const auto infos = QSerialPortInfo::availablePorts();
    const auto links = hxplat::StableSerialLinks();
    for (const QSerialPortInfo& info : infos) {
        SerialPortEntry e;
        e.name = info.portName().toStdString();
        if (e.name.empty()) continue;
        if (std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry& p) { return p.name == e.name; }))
            continue;  // a virtual port of that name wins
        e.description = info.description().trimmed().toStdString();
#if defined(_WIN32)
        e.systemPath = e.name;  // QSerialPort opens "COM3" by name
#else
        e.systemPath = info.systemLocation().toStdString();
#endif
        e.number = RegisterSerialPortPath(e.name, e.systemPath);
        if (info.hasVendorIdentifier()) e.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) e.productId = info.productIdentifier();
        for (const auto& [device, link] : links) {
            // Several links may lead to one device; taking the smallest path keeps the choice
            // independent of the order in which the folder is read.
            if (device == e.systemPath && (e.stablePath.empty() || link < e.stablePath)) e.stablePath = link;
        }
        e.accessDenied = !hxplat::MayOpenDevice(e.systemPath);
        ports.push_back(std::move(e));
    }
    // By number, not name: COM3 (3) comes before COM10 (10), and names outside the COMn range
    // follow from 1000 up.
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
    return ports;
}

int EnumSerialPortNameW(CPtrListCtrl& list)
{
    const auto ports = EnumerateSerialPorts();
    // The list stores bare pointers and does not delete them, so each string lives until the
    // caller frees it.
    for (const SerialPortEntry& p : ports) list.Add(new CBaseStringW(Utf8ToWide(p.name)));
    return static_cast<int>(ports.size());
}

// Busy is never returned: Qt reports a port held by another program as PermissionError, which maps
// to PermissionDenied.
SerialOpenFailure SerialOpenFailureFromQtError(int serialPortError)
{
    switch (static_cast<QSerialPort::SerialPortError>(serialPortError)) {
    case QSerialPort::PermissionError: return SerialOpenFailure::PermissionDenied;
    case QSerialPort::DeviceNotFoundError: return SerialOpenFailure::NotFound;
    default: return SerialOpenFailure::Other;
    }
}

bool RegisterTypedSerialPort(const std::string& text, SerialPortEntry* entry, std::string* error)
{
    std::string path;
    // Text with a slash or backslash is taken as a path. On POSIX a bare "ttyS0" becomes
    // "/dev/ttyS0"; on Windows path stays empty and is refused below.
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos) path = text;
#if !defined(_WIN32)
    else if (!text.empty()) path = "/dev/" + text;
#endif
    std::error_code ec;
    const std::filesystem::path fsPath = hxpath::FromUtf8(path);
    // exists follows links, so a by-id link whose adapter is unplugged is refused. A lookup error
    // also counts as no such port.
    if (path.empty() || !std::filesystem::exists(fsPath, ec) || std::filesystem::is_directory(fsPath, ec)) {
        if (error) *error = "No such port: " + text;
        return false;
    }
    SerialPortEntry e;
    // The name stays as typed, so "ttyS0" and "/dev/ttyS0" are registered under different names
    // though they open the same device.
    e.name = text;
    e.systemPath = path;
    // A by-id link is its own stable name.
    if (path.rfind("/dev/serial/by-id/", 0) == 0) e.stablePath = path;
    e.number = RegisterVirtualSerialPort(e.name, e.systemPath, "");
    if (e.number <= 0) {
        if (error) *error = "Cannot register the port " + text;
        return false;
    }
    // Filled only on success, as error is only on failure; either pointer may be null.
    if (entry) *entry = e;
    return true;
}
