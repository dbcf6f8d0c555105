// Payloads of the module's output frames.
#pragma once

#include "sim_detector.h"
#include "sim_scene.h"

#include <cstdint>
#include <vector>

namespace hxsim {

// The 131-byte realtime record of ABD report mode: state, uint16 range in cm, then 16 moving
// and 16 motionless int32 energies.
std::vector<uint8_t> EncodeRealtimeRecord(const Detection& d, const SceneEnergies& e);

// The 13-byte frame payload of data transfer mode:
//   0 state, 1 uint16 range cm, 3 moving energy of the target gate in dB, 4 motionless energy
//   in dB, 5 moving gate (0xFF none), 6 motionless gate (0xFF none), 7 uint32 frame counter,
//   11 uint16 reserved (0).
std::vector<uint8_t> EncodeTransferPayload(const Detection& d, const SceneEnergies& e, uint32_t counter);

// The saturation result frame: FD FC FB FA 04 00 F0 00, uint16 result (1 passed), 04 03 02 01.
std::vector<uint8_t> BuildSaturationResultFrame(uint16_t result);

}  // namespace hxsim
