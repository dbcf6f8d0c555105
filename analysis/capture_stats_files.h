// Statistics over capture files read as one run (the replay's reader).
#pragma once

#include "capture_stats.h"
#include "params/core/radar_operator_config.h"
#include "realtime/core/report_frame_scanner.h"

#include <atomic>
#include <string>
#include <vector>

struct CaptureStatsRun {
    bool ok = false;
    bool interrupted = false;  // stop was raised: the statistics are left empty
    std::string failedPath;  // the file that could not be read
    std::string failedWhy;  // why: "no such file", "not a regular file (...)", ...
    ReportScanCounters counters;
    CaptureStatsResult stats;
};

// Adds every report of files, in order, to stats. stop (may be null; Ctrl+C's flag on the
// command line) is looked at for every block read and every report: once it is raised the
// reading ends at once and run->interrupted is set. False when interrupted or a file could not
// be read (run->failedPath); run->counters sums the scans.
bool AddCaptureFiles(CCaptureStats* stats, const std::vector<std::string>& files, const std::atomic<int>* stop,
                     CaptureStatsRun* run);

// Thresholds: the trigger and the motionless hold thresholds of config.
CaptureStatsRun StatsOfCaptureFiles(const std::vector<std::string>& files, const RadarOperatorConfig& config,
                                    const std::vector<double>& quantiles, double framesPerSecond,
                                    const std::atomic<int>* stop = nullptr);
