// The module's presence decision: energies against the stored thresholds, with the hold
// thresholds keeping a detected target and the absence delay before "no target".
#pragma once

#include "sim_scene.h"

#include <cstdint>

namespace hxsim {

class ParameterStore;

struct Detection {
    uint8_t state = 0;  // 0 none, 1 moving, 2 motionless
    uint16_t rangeCm = 0;
    int movingGate = -1;  // strongest gate over its threshold, -1 none
    int stillGate = -1;
};

class PresenceDetector {
public:
    Detection Update(const SceneEnergies& e, const ParameterStore& params, uint64_t nowMs);
    void Reset()
    {
        m_last = {};
        m_lastSeenMs = 0;
    }

private:
    Detection m_last;
    uint64_t m_lastSeenMs = 0;
};

}  // namespace hxsim
