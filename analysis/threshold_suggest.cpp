/*
 * Derives thresholds from an empty room's statistics and then records how they perform.
 * SuggestThresholds takes each gate's basis, adds the margin, and writes the rounded result both
 * to the gate's report and to a copy of the base configuration. The caller then gathers statistics
 * again with that configuration and passes them to CountWithSuggestion, which only copies counts
 * and so relies on them having been made with the new thresholds.
 */
#include "threshold_suggest.h"

#include "params/core/param_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Two decimals, as the parameter files keep them, inside the page's limits.
double Held(double db) { return std::clamp(std::round(db * 100.0) / 100.0, 0.0, PARAM_THRESHOLD_MAX_DB); }

// The level is compared as an exact double, so it must be the very value given to CCaptureStats; a
// level that is not in the list yields the maximum.
double Basis(const GateEnergyStats& g, const CaptureStatsResult& stats, double quantile)
{
    if (quantile < 0) return g.max;
    for (size_t i = 0; i < stats.quantileLevels.size(); ++i)
        if (stats.quantileLevels[i] == quantile) return g.quantiles[i];
    return g.max;
}

}  // namespace

ThresholdSuggestion SuggestThresholds(const CaptureStatsResult& empty, const SuggestOptions& options,
                                      const RadarOperatorConfig& base)
{
    ThresholdSuggestion s;
    s.config = base;
    s.emptyRecords = empty.records;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        GateSuggestion& out = s.gates[g];
        out.movingBasis = Basis(empty.moving.gates[g], empty, options.quantile);
        out.motionlessBasis = Basis(empty.motionless.gates[g], empty, options.quantile);
        out.triggerBefore = base.TriggerGateThreshold[g];
        out.motionlessBefore = base.MotionlessHoldGateThreshold[g];
        // With a basis of 20.456 dB and a margin of 3, the sum 23.456 is held as 23.46.
        out.trigger = Held(out.movingBasis + options.marginDb);
        out.motionless = Held(out.motionlessBasis + options.marginDb);
        s.config.TriggerGateThreshold[g] = out.trigger;
        s.config.HoldGateThreshold[g] = out.trigger;
        s.config.MotionlessHoldGateThreshold[g] = out.motionless;
        // Tests the sum before Held limits it, since afterwards the excess would no longer show. A
        // gate gets one line even when both kinds exceed the limit.
        if (out.movingBasis + options.marginDb > PARAM_THRESHOLD_MAX_DB ||
            out.motionlessBasis + options.marginDb > PARAM_THRESHOLD_MAX_DB) {
            char line[160];
            std::snprintf(line, sizeof line, "gate %d: the empty room plus the margin is above %.2f dB; held there", g,
                          PARAM_THRESHOLD_MAX_DB);
            s.warnings.push_back(line);
        }
    }
    // Without reports each basis is 0, so the thresholds above come from the margin alone.
    if (empty.records == 0) s.warnings.push_back("the empty room's recording holds no reports");
    return s;
}

void CountWithSuggestion(const CaptureStatsResult& stats, bool walk, ThresholdSuggestion* s)
{
    if (walk) {
        s->haveWalk = true;
        s->walkRecords = stats.records;
    }
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        GateSuggestion& out = s->gates[g];
        const uint64_t moving = stats.moving.gates[g].above, motionless = stats.motionless.gates[g].above;
        if (walk) {
            out.walkTriggers = moving;
            out.walkMotionless = motionless;
            out.walkMaxMoving = stats.moving.gates[g].max;
            out.walkReaches = moving > 0;
            // A walk without reports would otherwise add this line for each gate. A peak equal to
            // the threshold does not count as reaching it.
            if (!out.walkReaches && stats.records > 0) {
                char line[200];
                std::snprintf(line, sizeof line,
                              "gate %d: the walk-through never reaches it (at most %.2f dB against %.2f dB)", g,
                              out.walkMaxMoving, out.trigger);
                s->warnings.push_back(line);
            }
        } else {
            out.emptyTriggers = moving;
            out.emptyMotionless = motionless;
        }
    }
}
