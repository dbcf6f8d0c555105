// Moves the parameter record between the tool and the module: chunked parameter reads and
// writes sized from the library's write buffer, with the unit conversions (tenths of a metre,
// linear thresholds <-> dB). Neither call enters or leaves command mode; callers bracket them.
#pragma once

#include "radar_operator_config.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IRadarDevice;

// Results of both operations.
constexpr int PARAM_TRANSFER_OK = 0;
constexpr int PARAM_TRANSFER_NOT_CONNECTED = 1;  // no link, or the link was lost meanwhile
constexpr int PARAM_TRANSFER_FAILED = 2;  // any other failure (the int-returning calls)
// Detailed results (ReadParamsFromDevice, WriteParamsToDevice only).
constexpr int PARAM_TRANSFER_NO_ANSWER = 3;  // a request got no answer within its time-out
constexpr int PARAM_TRANSFER_REFUSED = 4;  // the module answered a request with a non-zero status or wrongly
constexpr int PARAM_TRANSFER_STOPPED = 5;  // the caller's stop() said so before a request

// How a transfer went, and where it stopped.
struct ParamTransferOutcome {
    int result = PARAM_TRANSFER_OK;
    uint16_t status = 0;  // the failed request's status (the module's, or RADAR_STATUS_*)
    int request = -1;  // the failed (or next, when stopped) request, from 0
    int requests = 0;  // requests the transfer needs
    uint16_t firstId = 0;  // parameter ids of that request
    uint16_t lastId = 0;
    // "request 2 of 4 (parameters 0x0010..0x001C)"
    std::string Where() const;
};

struct ParamTransferControl {
    // Polled before each request; true stops the transfer (PARAM_TRANSFER_STOPPED).
    std::function<bool()> stop;
    // Time-out of each request in ms (given the default); unset: the default (2000 ms).
    std::function<int(int)> requestTimeoutMs;
    // After each request: done of total requests.
    std::function<void(int done, int total)> progress;
};

// Fills the record from the device. Nothing is copied unless every request succeeded, so a
// failure leaves the record exactly as it was. A write buffer too small for one identifier
// gives PARAM_TRANSFER_FAILED (REFUSED in the detailed form).
int ReadSetting_RadarOperatorConfig(IRadarDevice* device, RadarOperatorConfig* config);
// Sends the record to the device; stops at the first refused chunk (earlier chunks stay
// written on the module).
int WriteSetting_RadarOperatorConfig(IRadarDevice* device, const RadarOperatorConfig* config);
// The same with the outcome told apart and the caller's stop, time-out and progress.
ParamTransferOutcome ReadParamsFromDevice(IRadarDevice* device, RadarOperatorConfig* config,
                                          const ParamTransferControl& control = {});
// attributes: only these fields are sent (file attribute names, in the write list's order);
// every field when null. Nothing named: nothing is sent, and the outcome is a success.
ParamTransferOutcome WriteParamsToDevice(IRadarDevice* device, const RadarOperatorConfig* config,
                                         const ParamTransferControl& control = {},
                                         const std::vector<std::string>* attributes = nullptr);

// Conversions used by both directions.
double LinearThresholdToDb(uint32_t raw);  // 10 log10(raw), 0 for raw <= 1
uint32_t DbThresholdToLinear(double db);  // 10^(db/10) rounded half away from zero; 0 for db <= 0
uint32_t MetresToDecimetres(double metres);  // rounded half away from zero, clamped to uint32
