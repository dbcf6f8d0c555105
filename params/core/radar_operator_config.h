// The module's operator parameters as the tool holds them. One instance, owned by the main
// window, shared by pointer; touched only on the UI thread.
#pragma once

#include "params/core/radar_nominal.h"

#include <cstdint>

constexpr int RADAR_GATE_COUNT = 16;

struct RadarOperatorConfig {
    uint32_t DataType = 0;
    double RangeResolution = kNominalGateMetres;  // metres per range gate
    double DetectRangeMax = 10.5;  // metres
    uint32_t ObjectDisappearDelayTime = 20;  // seconds
    uint16_t PowerInterferenceState = 0;
    uint16_t PowerInterferenceFrequency = 0;  // kHz
    double TriggerGateThreshold[RADAR_GATE_COUNT] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    double HoldGateThreshold[RADAR_GATE_COUNT] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
    double MotionlessHoldGateThreshold[RADAR_GATE_COUNT] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
};
