#include "sim_detector.h"

#include "sim_parameters.h"
#include "sim_protocol.h"

#include <algorithm>
#include <cmath>

namespace hxsim {

namespace {
// Strongest gate (by energy over threshold) among gates 0..lastGate, -1 when none exceeds.
int StrongestGate(const std::array<int32_t, 16>& energy, const ParameterStore& params, uint16_t firstId,
                  int lastGate)
{
    int best = -1;
    double bestRatio = 1.0;
    for (int g = 0; g <= lastGate && g < 16; ++g) {
        const double thr = std::max<double>(1.0, params.Get(static_cast<uint16_t>(firstId + g)));
        const double ratio = static_cast<double>(energy[g]) / thr;
        if (ratio > bestRatio) {
            bestRatio = ratio;
            best = g;
        }
    }
    return best;
}

// Range from the energy centroid around the peak gate, so it moves smoothly between gates.
uint16_t CentroidRangeCm(const std::array<int32_t, 16>& energy, int peak)
{
    double sum = 0, weighted = 0;
    for (int g = std::max(0, peak - 1); g <= std::min(15, peak + 1); ++g) {
        const double v = std::max<int32_t>(0, energy[g]);
        sum += v;
        weighted += v * g;
    }
    const double gate = sum > 0 ? weighted / sum : peak;
    return static_cast<uint16_t>(std::lround(gate * kGateMetres * 100.0));
}
}  // namespace

Detection PresenceDetector::Update(const SceneEnergies& e, const ParameterStore& params, uint64_t nowMs)
{
    const int lastGate = static_cast<int>(params.Get(param::kDetectRangeMax) / 7);  // tenths / 0.7 m
    Detection d;
    // A target already detected is kept while it stays over the (lower) hold thresholds.
    const uint16_t movingIds = m_last.state != 0 ? param::kHoldGate0 : param::kTriggerGate0;
    d.movingGate = StrongestGate(e.moving, params, movingIds, lastGate);
    d.stillGate = StrongestGate(e.still, params, param::kMotionlessGate0, lastGate);
    if (d.movingGate >= 0) {
        d.state = 1;
        d.rangeCm = CentroidRangeCm(e.moving, d.movingGate);
    } else if (d.stillGate >= 0) {
        d.state = 2;
        d.rangeCm = CentroidRangeCm(e.still, d.stillGate);
    }
    if (d.state != 0) {
        m_lastSeenMs = nowMs;
        m_last = d;
        return d;
    }
    // Nothing over threshold: report the last target until the absence delay has passed.
    const uint64_t delayMs = static_cast<uint64_t>(params.Get(param::kDisappearDelay)) * 1000;
    if (m_last.state != 0 && nowMs - m_lastSeenMs < delayMs) {
        Detection held = m_last;
        held.movingGate = held.stillGate = -1;
        return held;
    }
    m_last = {};
    return d;
}

}  // namespace hxsim
