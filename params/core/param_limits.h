// The limits the parameter page enforces on what the user types, shared with the command
// line, which enforces them on a file's values before anything is sent.
#pragma once

#include "radar_operator_config.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr double PARAM_THRESHOLD_MAX_DB = 96.32;
constexpr double PARAM_RANGE_MAX_METRES = 12.0;
constexpr double PARAM_LIMIT_TOLERANCE = 1e-16;

struct ParamLimitViolation {
    std::string attribute;  // "TriggerGate3Threshold"
    double value = 0;
    double min = 0;
    double max = 0;
};

// Every field of the record (of those named in attributes; all when null) that the page would
// not accept: range and thresholds from 0 up to their maximum; the delay has no limit of its
// own beyond its field.
std::vector<ParamLimitViolation> FindParamLimitViolations(const RadarOperatorConfig& config,
                                                          const std::vector<std::string>* attributes = nullptr);
