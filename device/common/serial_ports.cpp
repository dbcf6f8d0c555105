// Port enumeration through Qt's serial port information.
#include "serial_ports.h"

#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

std::vector<SerialPortEntry> EnumerateSerialPorts()
{
    std::vector<SerialPortEntry> ports = VirtualSerialPorts();
    const auto infos = QSerialPortInfo::availablePorts();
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
        ports.push_back(std::move(e));
    }
    std::sort(ports.begin(), ports.end(), [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; });
    return ports;
}

int EnumSerialPortNameW(CPtrListCtrl& list)
{
    const auto ports = EnumerateSerialPorts();
    for (const SerialPortEntry& p : ports) list.Add(new CBaseStringW(Utf8ToWide(p.name)));
    return static_cast<int>(ports.size());
}

SerialOpenFailure SerialOpenFailureFromQtError(int serialPortError)
{
    switch (static_cast<QSerialPort::SerialPortError>(serialPortError)) {
    case QSerialPort::PermissionError: return SerialOpenFailure::PermissionDenied;
    case QSerialPort::DeviceNotFoundError: return SerialOpenFailure::NotFound;
    default: return SerialOpenFailure::Other;
    }
}
