// halvex8k report: the commissioning report (PDF, and JSON with the same numbers) of the
// connected module measured for a while, or of capture files with their parameter file.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ReportCliCommands();
