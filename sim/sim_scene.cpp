#include "sim_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hxsim {

namespace {
// Timeline of one cycle, in ms: empty, walking in from 8 m to 2 m, standing, walking out, then
// empty for 28 s until the cycle (RadarScene::kCycleMs) starts again.
constexpr uint64_t kWalkInStart = 8000;
constexpr uint64_t kStandStart = 14000;
constexpr uint64_t kWalkOutStart = 26000;
constexpr uint64_t kEmptyAgain = 32000;
constexpr double kFarMetres = 8.0;
constexpr double kNearMetres = 2.0;

int32_t ToEnergy(double v)
{
    const double top = static_cast<double>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::clamp(v, 0.0, top));
}

// Spreads a reflection over the gates around the person.
void AddReflection(std::array<double, 16>& gates, double rangeM, double peak)
{
    const double centre = rangeM / kGateMetres;
    for (int g = 0; g < 16; ++g) {
        const double d = std::fabs(g - centre);
        if (d < 1.6) gates[g] += peak * std::exp(-1.6 * d * d);
    }
}
}  // namespace

RadarScene::Phase RadarScene::PhaseAt(uint64_t tMs) const
{
    if (!m_personEnabled) return Phase::Empty;
    const uint64_t t = tMs % kCycleMs;
    if (t < kWalkInStart) return Phase::Empty;
    if (t < kStandStart) return Phase::WalkingIn;
    if (t < kWalkOutStart) return Phase::Standing;
    if (t < kEmptyAgain) return Phase::WalkingOut;
    return Phase::Empty;
}

double RadarScene::PersonRangeAt(uint64_t tMs) const
{
    const uint64_t t = tMs % kCycleMs;
    switch (PhaseAt(tMs)) {
    case Phase::WalkingIn: {
        const double f = static_cast<double>(t - kWalkInStart) / static_cast<double>(kStandStart - kWalkInStart);
        return kFarMetres + (kNearMetres - kFarMetres) * f;
    }
    case Phase::Standing:
        // Small sway while standing.
        return kNearMetres + 0.05 * std::sin(static_cast<double>(t) / 700.0);
    case Phase::WalkingOut: {
        const double f = static_cast<double>(t - kWalkOutStart) / static_cast<double>(kEmptyAgain - kWalkOutStart);
        return kNearMetres + (kFarMetres - kNearMetres) * f;
    }
    case Phase::Empty:
        break;
    }
    return 0.0;
}

// About 200 at gate 0, falling by 0.5 dB per gate to about 35 at gate 15.
double RadarScene::MovingNoiseFloor(int gate) { return std::pow(10.0, 2.3 - 0.05 * gate); }

double RadarScene::StillNoiseFloor(int gate)
{
    // Near-field clutter makes the first two gates louder.
    const double near = gate < 2 ? 0.3 : 0.0;
    return std::pow(10.0, 2.4 + near - 0.05 * gate);
}

SceneEnergies RadarScene::Sample(uint64_t tMs)
{
    std::array<double, 16> moving{};
    std::array<double, 16> still{};
    const double noiseGain = m_interference ? 2.5 : 1.0;
    for (int g = 0; g < 16; ++g) {
        moving[g] = MovingNoiseFloor(g) * noiseGain * (0.6 + 0.8 * m_rng.Uniform());
        still[g] = StillNoiseFloor(g) * noiseGain * (0.6 + 0.8 * m_rng.Uniform());
    }
    const Phase phase = PhaseAt(tMs);
    if (phase != Phase::Empty) {
        const double r = PersonRangeAt(tMs);
        const double jitter = 0.8 + 0.4 * m_rng.Uniform();
        if (phase == Phase::Standing) {
            // Breathing: little motion, a strong motionless return.
            AddReflection(moving, r, std::pow(10.0, 2.7) * jitter);
            AddReflection(still, r, std::pow(10.0, 4.8 - 0.2 * r) * jitter);
        } else {
            AddReflection(moving, r, std::pow(10.0, 6.0 - 0.25 * r) * jitter);
            AddReflection(still, r, std::pow(10.0, 3.8 - 0.1 * r) * jitter);
        }
    }
    SceneEnergies e;
    for (int g = 0; g < 16; ++g) {
        e.moving[g] = ToEnergy(moving[g]);
        e.still[g] = ToEnergy(still[g]);
    }
    return e;
}

}  // namespace hxsim
