// One report as the capture page and the CSV export see it: the energies in dB and the range
// of the strongest gate over its trigger threshold.
#pragma once

#include "params/core/radar_nominal.h"
#include "realtime/core/realtime_record.h"

#include <cstdint>

constexpr int CAPTURE_GATES = 16;
// The derived range takes kNominalGateMetres a gate, whatever the module's own resolution.

struct CaptureRow {
    uint8_t state = 0;  // the report's target state byte
    uint16_t rangeCm = 0;  // the report's own range
    double movingDb[CAPTURE_GATES] = {};
    double motionlessDb[CAPTURE_GATES] = {};
    double strongestRangeM = 0.0;
};

// The gate with the greatest moving value above both 0 dB and its trigger threshold (the lower
// gate of equals) times 0.7 m; 0.0 when none qualifies.
double StrongestGateRange(const double movingDb[CAPTURE_GATES], const double triggerDb[CAPTURE_GATES]);

// The row of a decoded report. triggerDb: the 16 trigger thresholds in dB.
void DecodeCaptureRow(const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES], CaptureRow* row);
