// Serial port enumeration and the process-wide port number registry.
// A port named COMn has number n. Every other name gets a positive number from the registry,
// stable for the run; 0 and -1 are never assigned.
#pragma once

#include "base_string.h"
#include "ptr_list.h"

#include <string>
#include <vector>

struct SerialPortEntry {
    std::string name;         // "ttyUSB0", "COM3", or a virtual port's name
    std::string description;  // "CP2102 USB to UART", may be empty
    std::string systemPath;   // what QSerialPort opens: "/dev/ttyUSB0", "COM3"
    int number = 0;           // from PortNumberForName
};

// Present ports (and registered virtual ports), sorted by number.
std::vector<SerialPortEntry> EnumerateSerialPorts();
// "ttyUSB0 - CP2102 USB to UART", or the bare name without description.
std::string SerialPortDisplayName(const SerialPortEntry& entry);

// Wide names of present ports into list (heap CBaseStringW*); free with FreeSerialPortNameA.
int EnumSerialPortNameW(CPtrListCtrl& list);
void FreeSerialPortNameA(CPtrListCtrl& list);

int PortNumberForName(const std::string& name);
// The system path of a registered number, or empty when unknown.
std::string PortSystemPathForNumber(int number);
std::string PortNameForNumber(int number);

// Virtual ports (the simulator's pseudo-terminal) are listed as if present.
int RegisterVirtualSerialPort(const std::string& name, const std::string& systemPath, const std::string& description);
void UnregisterVirtualSerialPort(const std::string& name);
