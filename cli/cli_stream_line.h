// The lines `halvex8k stream` prints per record: a compact line by default (time, state, range
// and the gate that stands highest above its threshold, with that margin), the full line of
// every gate's energy with --wide, or one JSON object. Text lines line up under their header.
#pragma once

#include "params/core/radar_operator_config.h"
#include "realtime/core/realtime_record.h"

#include <string>

enum class StreamLineKind { Compact,
                            Wide,
                            Json };

// The gate whose energy stands highest above its threshold: moving energies against the
// trigger thresholds, motionless ones against the motionless hold thresholds (the lower gate,
// then moving, of equals). The margin is negative when no gate reaches its threshold.
struct StrongestGate {
    int gate = 0;
    bool motionless = false;
    double marginDb = 0;
};
StrongestGate FindStrongestGate(const double (&movingDb)[kRealtimeGates], const double (&motionlessDb)[kRealtimeGates],
                                const RadarOperatorConfig& thresholds);

// The column heads (empty for JSON), then one line per record; each ends with a newline.
std::string StreamHeaderLine(StreamLineKind kind);
std::string StreamRecordLine(StreamLineKind kind, double seconds, const RealtimeRecord& r,
                             const RadarOperatorConfig& thresholds);
