// Threshold generation: the module measures its background over a few seconds and derives
// each gate's thresholds as a multiple of the measured noise. Gates where something moved
// meanwhile are flagged in the disturbance mask.
#pragma once

#include "sim_scene.h"

#include <array>
#include <cstdint>

namespace hxsim {

class ParameterStore;

class ThresholdGeneration {
public:
    enum class Result { None,
                        Ok,
                        Interference };

    // Coefficients in tenths (20 = twice the noise). False when a coefficient is 0.
    bool Start(uint16_t movingTenths, uint16_t stillTenths, uint64_t nowMs, uint64_t durationMs);
    bool Running() const { return m_running; }
    bool Started() const { return m_started; }
    // Percent 0..100 at nowMs; 100 once finished.
    uint16_t Progress(uint64_t nowMs) const;
    // One measured frame. With the measurement over, finishes: stores the thresholds into
    // params unless the supply was disturbed. extraMask is OR'ed into the mask.
    void Observe(const SceneEnergies& e, bool interference, uint64_t nowMs, ParameterStore& params,
                 uint16_t extraMask);
    Result Outcome() const { return m_result; }
    uint16_t Mask() const { return m_mask; }

private:
    void Finish(ParameterStore& params, uint16_t extraMask);

    bool m_started = false;
    bool m_running = false;
    uint64_t m_startMs = 0;
    uint64_t m_durationMs = 0;
    double m_movingCoef = 2.0;
    double m_stillCoef = 2.0;
    std::array<double, 16> m_movingSum{};
    std::array<double, 16> m_stillSum{};
    std::array<double, 16> m_movingPeak{};
    int m_frames = 0;
    bool m_disturbedSupply = false;
    Result m_result = Result::None;
    uint16_t m_mask = 0;
};

}  // namespace hxsim
