#include "realtime_record.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int32_t ReadI32(const uint8_t* p)
{
    // Built unsigned, because shifting a high byte into the sign bit of an int is best avoided;
    // the cast then restores negative values.
    const uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                       (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(u);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The v > 1 test also keeps zero and negative values away from log10; 1000 gives 30 dB.
double EnergyToDb(int32_t v) { return v > 1 ? 10.0 * std::log10(static_cast<double>(v)) : 0.0; }

const double* EnergyDbTable()
{
    static const std::unique_ptr<double[]> table = [] {
        auto t = std::make_unique<double[]>(kEnergyDbTableSize);
        for (int32_t v = 0; v < kEnergyDbTableSize; ++v) t[static_cast<size_t>(v)] = EnergyToDb(v);
        return t;
    }();
    return table.get();
}

void EnergiesToDb(const int32_t (&energies)[kRealtimeGates], double (&db)[kRealtimeGates])
{
    const double* table = EnergyDbTable();
    for (int g = 0; g < kRealtimeGates; ++g) db[g] = EnergyToDb(table, energies[g]);
}

bool DecodeRealtimeRecord(const uint8_t* payload, size_t len, RealtimeRecord* out)
{
    if (!payload || !out || len != kRealtimeRecordSize) return false;
    out->targetState = payload[0];
    out->targetRange = ReadU16(payload + 1);
    for (int g = 0; g < kRealtimeGates; ++g) {
        out->moving[g] = ReadI32(payload + 3 + 4 * g);
        // The motionless block starts after 1 + 2 + 16 x 4 = 67 bytes; gate 15 ends at byte 130,
        // the last of the record.
        out->motionless[g] = ReadI32(payload + 67 + 4 * g);
    }
    return true;
}

std::vector<uint8_t> EncodeRealtimeRecord(const RealtimeRecord& r)
{
    std::vector<uint8_t> out;
    out.reserve(kRealtimeRecordSize);
    out.push_back(r.targetState);
    out.push_back(static_cast<uint8_t>(r.targetRange & 0xFF));
    out.push_back(static_cast<uint8_t>(r.targetRange >> 8));
    for (int32_t v : r.moving) PutU32(out, static_cast<uint32_t>(v));
    for (int32_t v : r.motionless) PutU32(out, static_cast<uint32_t>(v));
    return out;
}

std::vector<uint8_t> BuildReportFrame(const uint8_t* payload, size_t len)
{
    std::vector<uint8_t> out;
    // The length field has two bytes. A longer payload is cut to 65535 so that the field and the
    // tailer position still agree.
    if (len > 0xFFFF) len = 0xFFFF;
    out.reserve(len + kReportFrameOverhead);
    PutU32(out, kReportHeaderTag);
    out.push_back(static_cast<uint8_t>(len & 0xFF));
    out.push_back(static_cast<uint8_t>(len >> 8));
    // An empty frame can be built from a null payload, as the pointer is not used then.
    if (len) out.insert(out.end(), payload, payload + len);
    PutU32(out, kReportTailerTag);
    return out;
}

uint64_t EstimatedBytesPerHour(double framesPerSecond)
{
    if (!(framesPerSecond > 0) || !std::isfinite(framesPerSecond)) return 0;
    // At 7 frames per second this is 7 x 141 x 3600 = 3553200 bytes.
    return static_cast<uint64_t>(std::llround(framesPerSecond * static_cast<double>(kRealtimeFrameSize) * 3600.0));
}
