#include "capture_stats_files.h"

#include "capture/core/capture_reader.h"
#include "device/common/regular_file.h"

#include <cstdio>
#include <filesystem>

bool AddCaptureFiles(CCaptureStats* stats, const std::vector<std::string>& files, const std::atomic<int>* stop,
                     CaptureStatsRun* run)
{
    const auto stopped = [&] { return stop && stop->load() != 0; };
    for (const std::string& path : files) {
        if (stopped()) break;
        const CaptureReadResult r = ReadCaptureFile(
            path,
            [&](const RealtimeRecord& rec) {
                stats->Add(rec);
                return true;
            },
            stop);
        run->counters += r.counters;
        if (stopped()) break;
        if (!r.opened || r.readError) {
            run->failedPath = path;
            run->failedWhy = "a read error";
            if (!r.opened) {
                // The reader's open refused it: the same open says why.
                std::string why;
                std::FILE* f = OpenRegularFileForReading(std::filesystem::u8path(path), nullptr, &why);
                if (f) std::fclose(f);
                run->failedWhy = f ? "it cannot be opened" : why;
            }
            return false;
        }
    }
    if (stopped()) {
        run->interrupted = true;
        return false;
    }
    return true;
}

CaptureStatsRun StatsOfCaptureFiles(const std::vector<std::string>& files, const RadarOperatorConfig& config,
                                    const std::vector<double>& quantiles, double framesPerSecond,
                                    const std::atomic<int>* stop)
{
    CaptureStatsRun run;
    CCaptureStats stats(config.TriggerGateThreshold, config.MotionlessHoldGateThreshold, quantiles, framesPerSecond);
    if (!AddCaptureFiles(&stats, files, stop, &run)) return run;
    run.ok = true;
    run.stats = stats.Result();
    return run;
}
