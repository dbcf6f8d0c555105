// halvex8k replay: reads capture files as the capture page's loader does (with no record
// limit), prints the stream counters and optionally writes the reports as CSV.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ReplayCliCommands();
