#include "threshold_suggest_files.h"

namespace {

SuggestFilesOutcome Failed(const CaptureStatsRun& run, SuggestFilesRun* out)
{
    out->failedPath = run.failedPath;
    out->failedWhy = run.failedWhy;
    return run.interrupted ? SuggestFilesOutcome::Interrupted : SuggestFilesOutcome::Unreadable;
}

}  // namespace

SuggestFilesRun SuggestThresholdsFromFiles(const std::vector<std::string>& empty, const std::vector<std::string>& walk,
                                           const SuggestOptions& options, const RadarOperatorConfig& base,
                                           double framesPerSecond, const std::atomic<int>* stop)
{
    SuggestFilesRun out;
    const std::vector<double> levels = options.quantile >= 0 ? std::vector<double>{options.quantile} : std::vector<double>{};
    CCaptureStats room(base.TriggerGateThreshold, base.MotionlessHoldGateThreshold, levels, framesPerSecond);
    CaptureStatsRun read;
    if (!AddCaptureFiles(&room, empty, stop, &read)) {
        out.outcome = Failed(read, &out);
        return out;
    }
    out.empty = room.Result();
    if (out.empty.records == 0) {
        out.outcome = SuggestFilesOutcome::EmptyHasNoReports;
        return out;
    }
    ThresholdSuggestion s = SuggestThresholds(out.empty, options, base);
    CountEmptyRoom(room, &s);
    if (!walk.empty()) {
        const CaptureStatsRun w = StatsOfCaptureFiles(walk, s.config, {}, framesPerSecond, stop);
        if (!w.ok) {
            out.outcome = Failed(w, &out);
            return out;
        }
        if (w.stats.records == 0) {
            out.outcome = SuggestFilesOutcome::WalkHasNoReports;
            return out;
        }
        CountWalk(w.stats, &s);
    }
    out.suggestion = std::move(s);
    out.outcome = SuggestFilesOutcome::Ok;
    return out;
}
