// The module's realtime record (the 131-byte payload of an ABD report frame) and the
// conversions the page, the recorder, the replay and the command line apply to it.
//
//   RealtimeRecord rec;
//   if (DecodeRealtimeRecord(payload, n, &rec)) {
//       double metres = RangeMetres(rec);
//       double db = EnergyToDb(rec.moving[3]);
//   }
//
// Report frame on the wire (little-endian): F4 F3 F2 F1, uint16 N, N payload bytes,
// F8 F7 F6 F5. Only N = 131 carries a RealtimeRecord; other lengths are skipped by readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kRealtimeGates = 16;
inline constexpr size_t kRealtimeRecordSize = 131;
inline constexpr uint32_t kReportHeaderTag = 0xF1F2F3F4u;  // bytes F4 F3 F2 F1
inline constexpr uint32_t kReportTailerTag = 0xF5F6F7F8u;  // bytes F8 F7 F6 F5
inline constexpr size_t kReportFrameOverhead = 10;  // header, length, tailer
inline constexpr size_t kRealtimeFrameSize = kRealtimeRecordSize + kReportFrameOverhead;  // 141
// The module's payloads are 131 (ABD report), 13 (data transfer) and the saturation result's
// few bytes: a header announcing more than this is stray bytes or a corrupted length.
inline constexpr size_t kMaxReportPayload = 512;

struct RealtimeRecord {
    // Low four bits: 0 none, 1 moving, 2 motionless target. High four bits: a flag the page
    // shows as the range chart's title colour.
    uint8_t targetState = 0;
    uint16_t targetRange = 0;  // centimetres
    int32_t moving[kRealtimeGates] = {};
    int32_t motionless[kRealtimeGates] = {};
};

// Low four bits of the state byte: the presence state.
inline int PresenceState(uint8_t targetState) { return targetState & 0x0F; }
inline bool StateFlag(uint8_t targetState) { return (targetState & 0xF0) != 0; }
inline double RangeMetres(const RealtimeRecord& r) { return r.targetRange / 100.0; }

// 10 log10(v) for v > 1, else 0 dB (1, 0 and negative energies all show 0).
double EnergyToDb(int32_t v);
// EnergyToDb of 0 ... kEnergyDbTableSize - 1 (where a module's noise and most targets lie),
// made once on first use; the same values, without a logarithm each.
inline constexpr int32_t kEnergyDbTableSize = 1 << 16;
const double* EnergyDbTable();
inline double EnergyToDb(const double* table, int32_t v)
{
    return v >= 0 && v < kEnergyDbTableSize ? table[v] : EnergyToDb(v);
}
// The 16 energies of one kind in dB, gate 0 first (through the table).
void EnergiesToDb(const int32_t (&energies)[kRealtimeGates], double (&db)[kRealtimeGates]);

// Decodes a 131-byte payload. False (out untouched) when len is not 131.
bool DecodeRealtimeRecord(const uint8_t* payload, size_t len, RealtimeRecord* out);
// The 131-byte payload of a record (generators, tests, benches).
std::vector<uint8_t> EncodeRealtimeRecord(const RealtimeRecord& r);
// A whole report frame around payload (any length up to 65535).
std::vector<uint8_t> BuildReportFrame(const uint8_t* payload, size_t len);
inline std::vector<uint8_t> BuildReportFrame(const std::vector<uint8_t>& payload)
{
    return BuildReportFrame(payload.data(), payload.size());
}

// Raw stream bytes per hour at a frame rate: round(fps x 141 x 3600); 0 for a rate that is
// not positive and finite.
uint64_t EstimatedBytesPerHour(double framesPerSecond);
