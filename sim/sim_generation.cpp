#include "sim_generation.h"

#include "sim_parameters.h"
#include "sim_protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hxsim {

namespace {
// A gate whose moving energy peaks this far above its quiet noise floor saw a disturbance.
constexpr double kDisturbanceFactor = 8.0;

uint32_t ToThreshold(double v)
{
    const double top = static_cast<double>(std::numeric_limits<uint32_t>::max());
    return static_cast<uint32_t>(std::llround(std::clamp(v, 1.0, top)));
}
}  // namespace

bool ThresholdGeneration::Start(uint16_t movingTenths, uint16_t stillTenths, uint64_t nowMs, uint64_t durationMs)
{
    if (movingTenths == 0 || stillTenths == 0) return false;
    *this = ThresholdGeneration{};
    m_started = m_running = true;
    m_startMs = nowMs;
    m_durationMs = std::max<uint64_t>(1, durationMs);
    m_movingCoef = movingTenths / 10.0;
    m_stillCoef = stillTenths / 10.0;
    return true;
}

uint16_t ThresholdGeneration::Progress(uint64_t nowMs) const
{
    if (!m_started) return 0;
    if (!m_running) return 100;
    const uint64_t elapsed = nowMs - m_startMs;
    // 100 only once the result is ready.
    return static_cast<uint16_t>(std::min<uint64_t>(99, elapsed * 100 / m_durationMs));
}

void ThresholdGeneration::Observe(const SceneEnergies& e, bool interference, uint64_t nowMs, ParameterStore& params,
                                  uint16_t extraMask)
{
    if (!m_running) return;
    for (int g = 0; g < 16; ++g) {
        m_movingSum[g] += e.moving[g];
        m_stillSum[g] += e.still[g];
        m_movingPeak[g] = std::max<double>(m_movingPeak[g], e.moving[g]);
    }
    ++m_frames;
    m_disturbedSupply = m_disturbedSupply || interference;
    if (nowMs - m_startMs >= m_durationMs) Finish(params, extraMask);
}

void ThresholdGeneration::Finish(ParameterStore& params, uint16_t extraMask)
{
    m_running = false;
    if (m_disturbedSupply) {
        m_result = Result::Interference;
        return;
    }
    m_mask = extraMask;
    for (int g = 0; g < 16; ++g) {
        const double movingMean = m_movingSum[g] / std::max(1, m_frames);
        const double stillMean = m_stillSum[g] / std::max(1, m_frames);
        const uint32_t trigger = ToThreshold(movingMean * m_movingCoef);
        params.Set(static_cast<uint16_t>(param::kTriggerGate0 + g), trigger);
        params.Set(static_cast<uint16_t>(param::kHoldGate0 + g), trigger);
        params.Set(static_cast<uint16_t>(param::kMotionlessGate0 + g), ToThreshold(stillMean * m_stillCoef));
        if (m_movingPeak[g] > kDisturbanceFactor * RadarScene::MovingNoiseFloor(g))
            m_mask = static_cast<uint16_t>(m_mask | (1u << g));
    }
    m_result = Result::Ok;
}

}  // namespace hxsim
