// halvex8k stats: a recording's statistics per gate and its presence summary; halvex8k
// thresholds suggest: thresholds from an empty room's recording, checked against a
// walk-through.
#pragma once

#include "params/core/radar_operator_config.h"

#include <string>

#include "cli_commands.h"

std::vector<CliCommand> StatsCliCommands();

// A parameter file the analysis reads its thresholds from (--params of stats, thresholds suggest
// and report): false with one line when it cannot be loaded or one of its attributes holds a
// value that does not convert (config is then left as it was).
bool LoadAnalysisParamFile(const std::string& path, RadarOperatorConfig* config, std::string* error);
