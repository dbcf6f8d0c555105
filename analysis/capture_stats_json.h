// The statistics as JSON (halvex8k stats --json, the report's JSON): one object with
// "records", "fps", "quantile_levels", "quantiles_exact", "moving" and "motionless" (arrays of
// 16 under "max", "mean", "above", "threshold", and "q": one array of 16 per level, in the
// order of quantile_levels) and "presence" ("reports" and "seconds" by state, "detections",
// "range_histogram" of 17 bins of 0.7 m, the last for everything beyond).
#pragma once

#include "device/common/json_text.h"

#include "capture_stats.h"

#include <string>

std::string CaptureStatsJson(const CaptureStatsResult& stats);
