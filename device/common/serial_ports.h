// Serial port enumeration and the process-wide port number registry.
// A port named COMn (n from 1 to 999, any letter case) has number n. Every other name gets a
// number from 1000 up from the registry, stable for the run; 0 and -1 are never assigned.
// All functions are thread-safe.
#pragma once

#include "base_string.h"
#include "ptr_list.h"

#include <cstdint>
#include <string>
#include <vector>

struct SerialPortEntry {
    std::string name;  // "ttyUSB0", "COM3", or a virtual port's name
    std::string description;  // "CP2102 USB to UART", may be empty
    std::string systemPath;  // what QSerialPort opens: "/dev/ttyUSB0", "COM3"
    int number = 0;  // from PortNumberForName
    std::string stablePath;  // udev's /dev/serial/by-id/... link to it, when there is one
    uint16_t vendorId = 0;  // USB ids of the adapter, 0 when unknown
    uint16_t productId = 0;
    bool accessDenied = false;  // present, but this user may not open it
};

// What the port list and the settings know a port by: its stable name when udev gave one
// (ttyUSB0 changes between plugs), else its name.
std::string SerialPortKey(const SerialPortEntry& entry);

// Present ports (and registered virtual ports), sorted by number.
std::vector<SerialPortEntry> EnumerateSerialPorts();
// "ttyUSB0 - CP2102 USB to UART", "ttyUSB0 - /dev/serial/by-id/usb-..." when it has a stable
// name, or the bare name.
std::string SerialPortDisplayName(const SerialPortEntry& entry);

// Wide names of present ports into list (heap CBaseStringW*); free with FreeSerialPortNameA.
// Entries are appended; returns the number added.
int EnumSerialPortNameW(CPtrListCtrl& list);
void FreeSerialPortNameA(CPtrListCtrl& list);

// The number of a port name (registering it when new); 0 for an empty name.
int PortNumberForName(const std::string& name);
// The system path of a registered number, or empty when unknown. Ports seen by
// EnumerateSerialPorts and virtual ports know their path; a COMn number not seen yet gives
// "COMn" on Windows; another name never enumerated gives "/dev/<name>" on other systems.
std::string PortSystemPathForNumber(int number);
std::string PortNameForNumber(int number);
// Records where a named port is opened; used by the enumeration. Returns the port's number.
int RegisterSerialPortPath(const std::string& name, const std::string& systemPath);

// A port the system does not enumerate, typed as a path (a pseudo-terminal, a symlink such as
// /dev/serial/by-id/...): registered as a virtual port named by the path when the path exists.
// A bare name ("ttyUSB0") is looked for under /dev on POSIX systems. False with a one-line
// reason in error.
bool RegisterTypedSerialPort(const std::string& text, SerialPortEntry* entry, std::string* error);

// Virtual ports (the simulator's pseudo-terminal) are listed as if present until
// unregistered; the number stays the name's for the rest of the run. Returns the number.
int RegisterVirtualSerialPort(const std::string& name, const std::string& systemPath, const std::string& description);
void UnregisterVirtualSerialPort(const std::string& name);
// The registered virtual ports, sorted by number.
std::vector<SerialPortEntry> VirtualSerialPorts();

// Why a port did not open, as one line that names the port and what to do.
enum class SerialOpenFailure { Other,
                               PermissionDenied,
                               NotFound,
                               Busy };
std::string SerialOpenErrorHint(const std::string& portName, SerialOpenFailure failure);
// errnoLikeCode: EACCES/EPERM (permission), ENOENT/ENODEV/ENXIO (not found), EBUSY (busy),
// anything else is named by its number.
std::string SerialOpenErrorHint(const std::string& portName, int errnoLikeCode);
// Maps a QSerialPort::SerialPortError value (given as int to keep Qt out of this header).
SerialOpenFailure SerialOpenFailureFromQtError(int serialPortError);
