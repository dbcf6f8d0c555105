// Thresholds from recordings: per gate, the empty room's statistic plus a margin becomes the
// trigger (moving) and motionless hold threshold; a walk-through then shows what they catch.
//
// The hold thresholds follow the new trigger thresholds, as the module's own threshold
// generation leaves them: a target keeps being reported while its energy stays above the
// level that detected it.
#pragma once

#include "capture_stats.h"
#include "params/core/radar_operator_config.h"

#include <string>
#include <vector>

struct SuggestOptions {
    double marginDb = 3.0;
    // < 0: the maximum; else the quantile level of the empty room's values.
    double quantile = -1.0;
};

struct GateSuggestion {
    double movingBasis = 0, motionlessBasis = 0;  // the empty room's statistic, dB
    double trigger = 0, motionless = 0;            // suggested thresholds, dB (two decimals, in limits)
    double triggerBefore = 0, motionlessBefore = 0;
    // With the suggested thresholds: reports over them.
    uint64_t emptyTriggers = 0, emptyMotionless = 0;  // false triggers in the empty room
    uint64_t walkTriggers = 0, walkMotionless = 0;    // the walk-through's reports
    bool walkReaches = true;                          // the walk's moving energy exceeded the new trigger threshold
    double walkMaxMoving = 0;
};

struct ThresholdSuggestion {
    RadarOperatorConfig config;  // base with the new trigger, hold and motionless thresholds
    GateSuggestion gates[RADAR_GATE_COUNT];
    uint64_t emptyRecords = 0, walkRecords = 0;
    bool haveWalk = false;
    std::vector<std::string> warnings;  // one line each
};

// The statistics' quantile index for options.quantile, or -1 for the maximum: the caller asks
// CCaptureStats for that level.
ThresholdSuggestion SuggestThresholds(const CaptureStatsResult& empty, const SuggestOptions& options,
                                      const RadarOperatorConfig& base);
// Counts what the suggested thresholds catch of a recording (statistics made with the
// suggestion's thresholds): the empty room's false triggers, or the walk-through's reports.
void CountWithSuggestion(const CaptureStatsResult& stats, bool walk, ThresholdSuggestion* suggestion);
