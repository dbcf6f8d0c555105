#include "sim_report.h"

#include "sim_framing.h"
#include "sim_protocol.h"

#include <cmath>

namespace hxsim {

namespace {
uint8_t DbByte(int32_t v)
{
    return v > 1 ? static_cast<uint8_t>(std::lround(10.0 * std::log10(static_cast<double>(v)))) : 0;
}
}  // namespace

std::vector<uint8_t> EncodeRealtimeRecord(const Detection& d, const SceneEnergies& e)
{
    std::vector<uint8_t> p;
    p.reserve(kRealtimePayloadSize);
    p.push_back(d.state);
    PutU16(p, d.rangeCm);
    for (int32_t v : e.moving) PutU32(p, static_cast<uint32_t>(v));
    for (int32_t v : e.still) PutU32(p, static_cast<uint32_t>(v));
    return p;
}

std::vector<uint8_t> EncodeTransferPayload(const Detection& d, const SceneEnergies& e, uint32_t counter)
{
    std::vector<uint8_t> p;
    p.reserve(kTransferPayloadSize);
    p.push_back(d.state);
    PutU16(p, d.rangeCm);
    p.push_back(d.movingGate >= 0 ? DbByte(e.moving[d.movingGate]) : 0);
    p.push_back(d.stillGate >= 0 ? DbByte(e.still[d.stillGate]) : 0);
    p.push_back(d.movingGate >= 0 ? static_cast<uint8_t>(d.movingGate) : 0xFF);
    p.push_back(d.stillGate >= 0 ? static_cast<uint8_t>(d.stillGate) : 0xFF);
    PutU32(p, counter);
    PutU16(p, 0);
    return p;
}

std::vector<uint8_t> BuildSaturationResultFrame(uint16_t result)
{
    std::vector<uint8_t> payload;
    PutU16(payload, result);
    return BuildCommandFrame(kSaturationReportWord, payload);
}

}  // namespace hxsim
