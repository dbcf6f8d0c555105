// A room seen by the radar: one person walks in, stands still, walks out, and the room stays
// empty for a while, over and over; every gate has its own noise floor. Produces the energies
// that the module measures in one frame. The room stays empty for longer than the module's
// default absence delay (20 s), so the report falls back to "no target" before the next visit.
#pragma once

#include "sim_random.h"

#include <array>
#include <cstdint>

namespace hxsim {

inline constexpr double kGateMetres = 0.7;

struct SceneEnergies {
    std::array<int32_t, 16> moving{};
    std::array<int32_t, 16> still{};
};

class RadarScene {
public:
    enum class Phase { Empty,
                       WalkingIn,
                       Standing,
                       WalkingOut };

    explicit RadarScene(uint64_t seed) : m_rng(seed) {}
    void SetPersonEnabled(bool on) { m_personEnabled = on; }
    // Supply interference raises every gate's noise.
    void SetInterference(bool on) { m_interference = on; }

    // Energies at scene time tMs (monotonic across calls).
    SceneEnergies Sample(uint64_t tMs);

    Phase PhaseAt(uint64_t tMs) const;
    // Distance of the person in metres at tMs (meaningful unless Phase::Empty).
    double PersonRangeAt(uint64_t tMs) const;
    // Mean noise power of gate g without interference.
    static double MovingNoiseFloor(int gate);
    static double StillNoiseFloor(int gate);

    static constexpr uint64_t kCycleMs = 60000;

private:
    SimRandom m_rng;
    bool m_personEnabled = true;
    bool m_interference = false;
};

}  // namespace hxsim
