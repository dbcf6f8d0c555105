// halvex8k saturation prepare|start: the saturation detection dialog's two steps. prepare arms
// the check; after the module has been switched off and on, start runs it and prints the result.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> SaturationCliCommands();
