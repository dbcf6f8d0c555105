// halvex8k ports: the serial ports as the window's port list shows them.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> PortsCliCommands();
