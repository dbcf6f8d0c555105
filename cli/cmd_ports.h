// halvex8k ports: the serial ports as the window's port list shows them.
#pragma once

#include "cli_commands.h"
#include "device/common/serial_ports.h"

#include <iosfwd>
#include <string>
#include <vector>

std::vector<CliCommand> PortsCliCommands();

// One line a port; a port this user may not open is marked, and the fix is said once
// (ruleFiles: where an installed udev rule may be, as SerialAccessFixFor takes them).
void PrintSerialPortList(const std::vector<SerialPortEntry>& ports, std::ostream& out,
                         const std::vector<std::string>& ruleFiles);
