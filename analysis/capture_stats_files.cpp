/*
 * Feeds the records of the listed files, in order, into one CCaptureStats, so quantiles and
 * detections span the file borders. The first file that does not open or read ends the run: ok
 * stays false and stats keeps its defaults.
 */
#include "capture_stats_files.h"

#include "capture/core/capture_reader.h"

CaptureStatsRun StatsOfCaptureFiles(const std::vector<std::string>& files, const RadarOperatorConfig& config,
                                    const std::vector<double>& quantiles, double framesPerSecond)
{
    CaptureStatsRun run;
    CCaptureStats stats(config.TriggerGateThreshold, config.MotionlessHoldGateThreshold, quantiles, framesPerSecond);
    for (const std::string& path : files) {
        const CaptureReadResult r = ReadCaptureFile(path, [&](const RealtimeRecord& rec) {
            stats.Add(rec);
            return true;
        });
        if (!r.opened || r.readError) {
            run.failedPath = path;
            return run;
        }
        run.counters += r.counters;
    }
    run.ok = true;
    run.stats = stats.Result();
    return run;
}
