// halvex8k params read|write|diff: the parameter page's read and write (and a comparison of a
// parameter file with the module) on the page's own transfer and file code.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ParamsCliCommands();
