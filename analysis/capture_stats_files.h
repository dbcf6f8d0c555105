// Statistics over capture files read as one run (the replay's reader).
#pragma once

#include "capture_stats.h"
#include "params/core/radar_operator_config.h"
#include "realtime/core/report_frame_scanner.h"

#include <string>
#include <vector>

struct CaptureStatsRun {
    bool ok = false;
    std::string failedPath;  // the file that could not be read
    ReportScanCounters counters;
    CaptureStatsResult stats;
};

// Thresholds: the trigger and the motionless hold thresholds of config.
CaptureStatsRun StatsOfCaptureFiles(const std::vector<std::string>& files, const RadarOperatorConfig& config,
                                    const std::vector<double>& quantiles, double framesPerSecond);
