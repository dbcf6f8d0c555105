// halvex8k stats: a recording's statistics per gate and its presence summary; halvex8k
// thresholds suggest: thresholds from an empty room's recording, checked against a
// walk-through.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> StatsCliCommands();
