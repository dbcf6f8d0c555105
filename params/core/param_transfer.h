// Moves the parameter record between the tool and the module: chunked parameter reads and
// writes sized from the library's write buffer, with the unit conversions (tenths of a metre,
// linear thresholds <-> dB). Neither call enters or leaves command mode; callers bracket them.
#pragma once

#include "radar_operator_config.h"

#include <cstdint>

class IRadarDevice;

// Results of both operations.
constexpr int PARAM_TRANSFER_OK = 0;
constexpr int PARAM_TRANSFER_NOT_CONNECTED = 1;
constexpr int PARAM_TRANSFER_FAILED = 2;

// Fills the record from the device. Nothing is copied unless every request succeeded, so a
// failure leaves the record exactly as it was. A write buffer too small for one identifier
// gives PARAM_TRANSFER_FAILED.
int ReadSetting_RadarOperatorConfig(IRadarDevice* device, RadarOperatorConfig* config);
// Sends the record to the device; stops at the first refused chunk (earlier chunks stay
// written on the module).
int WriteSetting_RadarOperatorConfig(IRadarDevice* device, const RadarOperatorConfig* config);

// Conversions used by both directions.
double LinearThresholdToDb(uint32_t raw);     // 10 log10(raw), 0 for raw <= 1
uint32_t DbThresholdToLinear(double db);      // 10^(db/10) rounded half away from zero; 0 for db <= 0
uint32_t MetresToDecimetres(double metres);   // rounded half away from zero, clamped to uint32
