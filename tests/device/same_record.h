// Field-by-field equality of two parameter records (memcmp would also compare padding).
#pragma once

#include "params/core/radar_operator_config.h"

#include <algorithm>

namespace hxtest {

inline bool SameRecord(const RadarOperatorConfig& a, const RadarOperatorConfig& b)
{
    // Compares exactly RADAR_GATE_COUNT doubles with ==, without tolerance, so values that went
    // through a lossy conversion count as different.
    const auto row = [](const double* x, const double* y) { return std::equal(x, x + RADAR_GATE_COUNT, y); };
    // Fields are listed by hand: one added to RadarOperatorConfig has to be added here too, or
    // records differing only in it still compare equal.
    return a.DataType == b.DataType && a.RangeResolution == b.RangeResolution && a.DetectRangeMax == b.DetectRangeMax &&
           a.ObjectDisappearDelayTime == b.ObjectDisappearDelayTime &&
           a.PowerInterferenceState == b.PowerInterferenceState &&
           a.PowerInterferenceFrequency == b.PowerInterferenceFrequency &&
           row(a.TriggerGateThreshold, b.TriggerGateThreshold) && row(a.HoldGateThreshold, b.HoldGateThreshold) &&
           row(a.MotionlessHoldGateThreshold, b.MotionlessHoldGateThreshold);
}

}  // namespace hxtest
