// halvex8k capture: records the module's report stream into sliced capture files, as the
// capture page's recorder does.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> CaptureCliCommands();
