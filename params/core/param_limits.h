// The limits the parameter page enforces on what the user types: one table, shared with the
// command line, which enforces them on a file's values before anything is sent.
#pragma once

#include "param_fields.h"
#include "radar_operator_config.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr double PARAM_THRESHOLD_MAX_DB = 96.32;
constexpr double PARAM_RANGE_MAX_METRES = 12.0;
constexpr double PARAM_LIMIT_TOLERANCE = 1e-16;
// The absence delay: below the minimum the page corrects the field to it; below the advised
// value it warns (static detection weakens).
constexpr uint32_t PARAM_DELAY_MIN_SECONDS = 5;
constexpr uint32_t PARAM_DELAY_ADVISED_SECONDS = 20;

struct ParamLimit {
    double min = 0;
    double max = 0;
    double tolerance = 0;  // how far beyond min or max still passes (the edits' tolerance)
};

// The page's limits of a field of this kind: range 0 to 12 m, thresholds 0 to 96.32 dB, the
// delay from 5 s to the largest value of its 32-bit field.
ParamLimit ParamLimitOf(ParamFieldKind kind);

struct ParamLimitViolation {
    std::string attribute;  // "TriggerGate3Threshold"
    double value = 0;
    double min = 0;
    double max = 0;
};

// Every field of the record (of those named in attributes; all when null) that the page would
// not accept as it stands.
std::vector<ParamLimitViolation> FindParamLimitViolations(const RadarOperatorConfig& config,
                                                          const std::vector<std::string>* attributes = nullptr);
