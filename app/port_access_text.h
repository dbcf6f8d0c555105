// The interface-language texts for serial ports the user may not open: the mark in the port
// list, the once-per-run notice, and the fix that a failed open names.
#pragma once

#include "device/common/serial_access.h"

#include <QString>

#include <vector>

// " (no access)" after the port's text in the list.
QString PortAccessMark();
// The fix: the installed udev rule and re-plugging when it covers the adapter, else the group
// and the command.
QString PortAccessFixText(const SerialAccessFix& fix);
// The notice: which ports, then the fix of the first of them. Empty when none is denied.
QString PortAccessNotice(const std::vector<SerialPortEntry>& ports);
