// halvex8k thresholds generate: the threshold generation dialog's run (the module measures its
// background and stores new thresholds), then the parameter read that brings them back.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ThresholdsCliCommands();
