// Thresholds from recordings: per gate, the empty room's statistic plus a margin becomes the
// trigger (moving) and motionless hold threshold; a walk-through then shows what they catch.
//
// The hold thresholds follow the new trigger thresholds, as the module's own threshold
// generation leaves them: a target keeps being reported while its energy stays above the
// level that detected it.
//
// Thresholds live on a grid of 0.01 dB (the parameter files keep two decimals). A suggestion
// is rounded up on it, so it is never below the statistic plus the margin, and the margin
// check (ThresholdKeepsMargin, also the report's) uses the same grid: a suggestion always
// passes its own check.
#pragma once

#include "capture_stats.h"
#include "params/core/radar_operator_config.h"

#include <string>
#include <vector>

constexpr double kThresholdGridDb = 0.01;
// Below this a sum is on a grid point, not over it: float noise only (20 + 3 is 23.00, and
// 26.99 + 3 stays 29.99).
constexpr double kThresholdGridToleranceDb = 1e-6;

// The lowest threshold on the grid at or above db (less than kThresholdGridToleranceDb over a
// grid point counts as on it). Not finite: db itself.
double RoundUpToThresholdGrid(double db);
// Whether thresholdDb, as the files hold it (to the nearest 0.01 dB), keeps at least marginDb
// over statisticDb: it is at or above RoundUpToThresholdGrid(statisticDb + marginDb). False for
// values that are not finite.
bool ThresholdKeepsMargin(double thresholdDb, double statisticDb, double marginDb);
// The largest margin a suggestion or a report's check takes (thresholds end at 96 dB; a margin
// beyond this leaves no room to the top for any room).
constexpr double kMarginMaxDb = 40.0;

// An empty room with a target in more than this share of its reports is not an empty room:
// the suggestion is refused unless forced (and the window warns).
constexpr int kEmptyRoomTargetPercentLimit = 5;
constexpr double kEmptyRoomTargetShareLimit = kEmptyRoomTargetPercentLimit / 100.0;
// More than kEmptyRoomTargetPercentLimit percent of the reports have a target (exact, in whole
// reports: 5 of 100 is not above).
bool TargetShareAboveEmptyRoomLimit(const PresenceSummary& presence);

struct SuggestOptions {
    double marginDb = 3.0;
    // < 0: the maximum; else the quantile level of the empty room's values (the command line
    // takes levels above 0 only).
    double quantile = -1.0;
};

struct GateSuggestion {
    double movingBasis = 0, motionlessBasis = 0;  // the empty room's statistic, dB
    double trigger = 0, motionless = 0;  // suggested thresholds, dB (on the grid, in limits)
    double triggerBefore = 0, motionlessBefore = 0;
    // With the suggested thresholds: reports over them.
    uint64_t emptyTriggers = 0;  // false triggers: the empty room's moving energy over the new trigger threshold
    uint64_t emptyMotionless = 0;  // its motionless energy over the new motionless hold threshold
    uint64_t walkTriggers = 0, walkMotionless = 0;  // the walk-through's reports, the same way
    bool walkReaches = true;  // the walk's moving energy exceeded the new trigger threshold
    double walkMaxMoving = 0;
};

struct ThresholdSuggestion {
    RadarOperatorConfig config;  // base with the new trigger, hold and motionless thresholds
    GateSuggestion gates[RADAR_GATE_COUNT];
    uint64_t emptyRecords = 0, walkRecords = 0;
    // The empty room's reports with a target, their share, and whether it is above the limit.
    uint64_t emptyTargetReports = 0;
    double emptyTargetShare = 0;
    bool emptyHasTargets = false;
    bool haveWalk = false;
    std::vector<std::string> warnings;  // one line each
};

// The statistic options.quantile names must be among empty's quantile levels (else the
// maximum is used).
ThresholdSuggestion SuggestThresholds(const CaptureStatsResult& empty, const SuggestOptions& options,
                                      const RadarOperatorConfig& base);
// The empty room's reports over the suggested thresholds, from the statistics of the same
// reading that made the suggestion.
void CountEmptyRoom(const CCaptureStats& empty, ThresholdSuggestion* suggestion);
// What the suggested thresholds catch of a walk-through (statistics made with the suggestion's
// thresholds); a gate its moving energy exceeds once is reached.
void CountWalk(const CaptureStatsResult& walk, ThresholdSuggestion* suggestion);
