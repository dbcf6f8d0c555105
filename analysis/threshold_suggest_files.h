// Thresholds suggested from capture files: the empty room's files read once (the statistic and
// its false triggers with the new thresholds from the same reading), then the walk-through's
// once against the new thresholds.
#pragma once

#include "capture_stats_files.h"
#include "threshold_suggest.h"

#include <atomic>
#include <string>
#include <vector>

enum class SuggestFilesOutcome {
    Ok,
    Unreadable,  // failedPath
    Interrupted,  // stop was raised
    EmptyHasNoReports,
    WalkHasNoReports,
};

struct SuggestFilesRun {
    SuggestFilesOutcome outcome = SuggestFilesOutcome::Unreadable;
    std::string failedPath, failedWhy;
    CaptureStatsResult empty;  // the empty room against base's thresholds (its counts: false triggers now)
    ThresholdSuggestion suggestion;  // set when Ok
};

// walk may be empty (no walk-through). stop as AddCaptureFiles takes it.
SuggestFilesRun SuggestThresholdsFromFiles(const std::vector<std::string>& empty, const std::vector<std::string>& walk,
                                           const SuggestOptions& options, const RadarOperatorConfig& base,
                                           double framesPerSecond, const std::atomic<int>* stop = nullptr);
