#include "threshold_suggest.h"

#include "params/core/param_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Whole hundredths of a dB at or above db, within the tolerance.
int64_t CeilHundredths(double db)
{
    return static_cast<int64_t>(std::ceil(db * 100.0 - kThresholdGridToleranceDb * 100.0));
}

// Rounded up on the grid, inside the page's limits.
double Held(double db) { return std::clamp(RoundUpToThresholdGrid(db), 0.0, PARAM_THRESHOLD_MAX_DB); }

// Far outside any dB a threshold can have: no overflow in the grid's integers.
bool Sane(double db) { return std::isfinite(db) && std::fabs(db) < 1e9; }

double Basis(const GateEnergyStats& g, const CaptureStatsResult& stats, double quantile)
{
    if (quantile < 0) return g.max;
    for (size_t i = 0; i < stats.quantileLevels.size(); ++i)
        if (stats.quantileLevels[i] == quantile && i < g.quantiles.size()) return g.quantiles[i];
    return g.max;
}

}  // namespace

double RoundUpToThresholdGrid(double db)
{
    if (!Sane(db)) return db;
    return static_cast<double>(CeilHundredths(db)) / 100.0;
}

bool ThresholdKeepsMargin(double thresholdDb, double statisticDb, double marginDb)
{
    if (!Sane(thresholdDb) || !Sane(statisticDb + marginDb)) return false;
    return std::llround(thresholdDb * 100.0) >= CeilHundredths(statisticDb + marginDb);
}

bool TargetShareAboveEmptyRoomLimit(const PresenceSummary& presence)
{
    return presence.TargetReports() * 100 > presence.Reports() * static_cast<uint64_t>(kEmptyRoomTargetPercentLimit);
}

ThresholdSuggestion SuggestThresholds(const CaptureStatsResult& empty, const SuggestOptions& options,
                                      const RadarOperatorConfig& base)
{
    ThresholdSuggestion s;
    s.config = base;
    s.emptyRecords = empty.records;
    s.emptyTargetReports = empty.presence.TargetReports();
    s.emptyTargetShare = empty.presence.TargetShare();
    s.emptyHasTargets = TargetShareAboveEmptyRoomLimit(empty.presence);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        GateSuggestion& out = s.gates[g];
        out.movingBasis = Basis(empty.moving.gates[g], empty, options.quantile);
        out.motionlessBasis = Basis(empty.motionless.gates[g], empty, options.quantile);
        out.triggerBefore = base.TriggerGateThreshold[g];
        out.motionlessBefore = base.MotionlessHoldGateThreshold[g];
        out.trigger = Held(out.movingBasis + options.marginDb);
        out.motionless = Held(out.motionlessBasis + options.marginDb);
        s.config.TriggerGateThreshold[g] = out.trigger;
        s.config.HoldGateThreshold[g] = out.trigger;
        s.config.MotionlessHoldGateThreshold[g] = out.motionless;
        if (RoundUpToThresholdGrid(out.movingBasis + options.marginDb) > PARAM_THRESHOLD_MAX_DB ||
            RoundUpToThresholdGrid(out.motionlessBasis + options.marginDb) > PARAM_THRESHOLD_MAX_DB) {
            char line[160];
            std::snprintf(line, sizeof line, "gate %d: the empty room plus the margin is above %.2f dB; held there", g,
                          PARAM_THRESHOLD_MAX_DB);
            s.warnings.push_back(line);
        }
    }
    if (empty.records == 0) s.warnings.push_back("the empty room's recording holds no reports");
    if (s.emptyHasTargets) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "the empty room's recording has a target in %.1f %% of its reports (more than %d %%): "
                      "it is not an empty room",
                      100.0 * s.emptyTargetShare, kEmptyRoomTargetPercentLimit);
        s.warnings.push_back(line);
    }
    return s;
}

void CountEmptyRoom(const CCaptureStats& empty, ThresholdSuggestion* s)
{
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        GateSuggestion& out = s->gates[g];
        out.emptyTriggers = empty.CountAbove(true, g, out.trigger);
        out.emptyMotionless = empty.CountAbove(false, g, out.motionless);
    }
}

void CountWalk(const CaptureStatsResult& walk, ThresholdSuggestion* s)
{
    s->haveWalk = true;
    s->walkRecords = walk.records;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        GateSuggestion& out = s->gates[g];
        out.walkTriggers = walk.moving.gates[g].above;
        out.walkMotionless = walk.motionless.gates[g].above;
        out.walkMaxMoving = walk.moving.gates[g].max;
        out.walkReaches = out.walkTriggers > 0;
        if (!out.walkReaches && walk.records > 0) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "gate %d: the walk-through never reaches it (at most %.2f dB against %.2f dB)", g,
                          out.walkMaxMoving, out.trigger);
            s->warnings.push_back(line);
        }
    }
}
