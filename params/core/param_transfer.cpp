/*
 * Moves the operator record to and from the module in chunks of parameter ids. Both directions
 * pass Precheck for the link and the record, use a flat array of raw 32-bit values parallel to an
 * id list, and let RunChunks send request after request until one fails or the caller stops. A
 * read converts the array into the record only after the last request succeeded; a write converts
 * the record before the first one. The two int-returning calls at the end wrap these and fold the
 * detailed results into three codes.
 */
#include "param_transfer.h"

#include "param_fields.h"

#include "device/common/dbg_output.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>

namespace {

constexpr int kRequestTimeoutMs = 2000;

// Rounds half away from zero into [0, UINT32_MAX]; NaN gives 0.
uint32_t RoundToUint32(double v)
{
    // The cast below is undefined for a double outside the range of uint32_t, so values up to zero
    // and values from the maximum upwards return before it.
    if (!(v > 0)) return 0;
    const double rounded = std::round(v);
    if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(rounded);
}

}  // namespace

double LinearThresholdToDb(uint32_t raw) { return raw >= 1 ? 10.0 * std::log10(static_cast<double>(raw)) : 0.0; }

// 30 dB becomes 10^3 = 1000 and reads back as 30 dB. 30.5 dB becomes 1122.02, is sent as 1122 and
// reads back slightly below 30.5.
uint32_t DbThresholdToLinear(double db) { return db > 0 ? RoundToUint32(std::pow(10.0, db / 10.0)) : 0; }

// 10.54 m becomes 105.4, is sent as 105 and reads back as 10.5 m.
uint32_t MetresToDecimetres(double metres) { return RoundToUint32(metres * 10.0); }

std::string ParamTransferOutcome::Where() const
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "request %d of %d (parameters 0x%04X..0x%04X)", request + 1, requests, firstId, lastId);
    return buf;
}

namespace {

int ResultOfStatus(uint16_t status)
{
    switch (RadarOutcomeOf(status)) {
    case RadarOutcome::Ok: return PARAM_TRANSFER_OK;
    case RadarOutcome::LinkLost: return PARAM_TRANSFER_NOT_CONNECTED;
    case RadarOutcome::NoAnswer: return PARAM_TRANSFER_NO_ANSWER;
    case RadarOutcome::Refused: break;
    }
    return PARAM_TRANSFER_REFUSED;
}

// Runs the requests of one transfer: ids in chunks of `chunk`, each through send().
template <typename Send>
ParamTransferOutcome RunChunks(IRadarDevice* device, const uint16_t* ids, int count, int chunk,
                               const ParamTransferControl& control, Send send)
{
    ParamTransferOutcome o;
    // A write buffer with no room for one entry beside the frame overhead gives a chunk of zero or
    // less, and zero would be a division by zero in the request count.
    if (chunk <= 0) {
        o.result = PARAM_TRANSFER_REFUSED;
        o.status = RADAR_STATUS_BAD_LENGTH;
        return o;
    }
    // Rounds up: 50 ids in chunks of 20 give (50 + 19) / 20 = 3 requests, the last with the
    // remaining 10.
    o.requests = (count + chunk - 1) / chunk;
    for (int r = 0; r < o.requests; ++r) {
        const int start = r * chunk;
        const int n = std::min(chunk, count - start);
        o.request = r;
        o.firstId = ids[start];
        o.lastId = ids[start + n - 1];
        // The request number and ids are filled in before this poll, so a stopped transfer names
        // the request that was not sent.
        if (control.stop && control.stop()) {
            o.result = PARAM_TRANSFER_STOPPED;
            return o;
        }
        const int timeout = control.requestTimeoutMs ? control.requestTimeoutMs(kRequestTimeoutMs) : kRequestTimeoutMs;
        o.status = send(start, n, timeout);
        o.result = ResultOfStatus(o.status);
        // A request can succeed and the link still be gone by now; the transfer then ends as not
        // connected while status keeps the value of the answered request.
        if (o.result == PARAM_TRANSFER_OK && !QMX_Interface_RadarDevice_IsConnected(device))
            o.result = PARAM_TRANSFER_NOT_CONNECTED;
        if (o.result != PARAM_TRANSFER_OK) return o;
        if (control.progress) control.progress(r + 1, o.requests);
    }
    // No request failed, so none is named; the ids of the last one stay in the outcome.
    o.request = -1;
    o.status = 0;
    return o;
}

// The page's results: a link lost during the transfer stays a failure of the transfer.
bool Precheck(IRadarDevice* device, const void* config, ParamTransferOutcome* o)
{
    // The link is tested first, so a null record without a link reports not connected rather than
    // refused.
    if (!QMX_Interface_RadarDevice_IsConnected(device)) {
        o->result = PARAM_TRANSFER_NOT_CONNECTED;
        o->status = RADAR_STATUS_NOT_CONNECTED;
        return false;
    }
    if (!config) o->result = PARAM_TRANSFER_REFUSED;
    return config != nullptr;
}

int Simple(const ParamTransferOutcome& o) { return o.result == PARAM_TRANSFER_OK ? PARAM_TRANSFER_OK : PARAM_TRANSFER_FAILED; }

}  // namespace

ParamTransferOutcome ReadParamsFromDevice(IRadarDevice* device, RadarOperatorConfig* config,
                                          const ParamTransferControl& control)
{
    static const char* kName = "ReadSetting_RadarOperatorConfig";
    ParamTransferOutcome o;
    if (!Precheck(device, config, &o)) return o;

    uint32_t values[RADAR_READ_PARAM_COUNT] = {};
    const int chunk = (QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device) - RADAR_FRAME_OVERHEAD) /
                      RADAR_READ_ID_BYTES;
    o = RunChunks(device, kRadarReadParamIds, RADAR_READ_PARAM_COUNT, chunk, control, [&](int start, int n, int timeout) {
        // Ids and values advance by the same start, so each chunk lands at its own place in the
        // list.
        return QMX_Interface_RadarDevice_Protocol_GetParameterStatus(device, RADAR_CMD_READ_PARAM, static_cast<uint16_t>(n),
                                                                     kRadarReadParamIds + start, values + start, timeout);
    });
    if (o.result != PARAM_TRANSFER_OK) {
        DbgOutputA(2, "%s, result: Failed.\r\n", kName);
        return o;
    }

    // values[] follows kRadarReadParamIds: range, delay, interference, then 3 x 16 thresholds.
    config->DetectRangeMax = values[0] / 10.0;
    config->ObjectDisappearDelayTime = values[1];
    // One parameter carries both numbers: 0x00320001 gives state 1 from the low half and frequency
    // 50 from the high half.
    config->PowerInterferenceState = static_cast<uint16_t>(values[2] & 0xFFFF);
    config->PowerInterferenceFrequency = static_cast<uint16_t>(values[2] >> 16);
    // The threshold groups lie one after another behind the first three values: the hold threshold
    // of gate 2 is values[3 + 16 + 2], entry 21.
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        config->TriggerGateThreshold[g] = LinearThresholdToDb(values[3 + g]);
        config->HoldGateThreshold[g] = LinearThresholdToDb(values[3 + RADAR_GATE_COUNT + g]);
        config->MotionlessHoldGateThreshold[g] = LinearThresholdToDb(values[3 + 2 * RADAR_GATE_COUNT + g]);
    }
    DbgOutputA(2, "%s, result: Success\r\n", kName);
    return o;
}

ParamTransferOutcome WriteParamsToDevice(IRadarDevice* device, const RadarOperatorConfig* config,
                                         const ParamTransferControl& control, const std::vector<std::string>* attributes)
{
    static const char* kName = "WriteSetting_RadarOperatorConfig";
    ParamTransferOutcome o;
    if (!Precheck(device, config, &o)) return o;

    uint32_t values[RADAR_WRITE_PARAM_COUNT] = {};
    values[0] = MetresToDecimetres(config->DetectRangeMax);
    values[1] = config->ObjectDisappearDelayTime;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        values[2 + g] = DbThresholdToLinear(config->TriggerGateThreshold[g]);
        values[2 + RADAR_GATE_COUNT + g] = DbThresholdToLinear(config->HoldGateThreshold[g]);
        values[2 + 2 * RADAR_GATE_COUNT + g] = DbThresholdToLinear(config->MotionlessHoldGateThreshold[g]);
    }
    // The write list follows ParamFields: the named fields keep their order in it.
    uint16_t ids[RADAR_WRITE_PARAM_COUNT] = {};
    // Compacts ids and values to the front. count never exceeds i, so values[count] only
    // overwrites entries already handled: with fields 1 and 5 named, their values end up at
    // positions 0 and 1.
    int count = 0;
    const std::vector<ParamField>& fields = ParamFields();
    for (int i = 0; i < RADAR_WRITE_PARAM_COUNT; ++i) {
        if (attributes && std::find(attributes->begin(), attributes->end(), fields[i].attribute) == attributes->end()) continue;
        ids[count] = kRadarWriteParamIds[i];
        values[count++] = values[i];
    }
    // Returning before the chunk size is computed keeps an empty selection a success even when the
    // buffer has no room for one pair.
    if (count == 0) {
        DbgOutputA(2, "%s, result: %s\r\n", kName, "Success");
        return o;
    }
    const int chunk = (QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device) - RADAR_FRAME_OVERHEAD) /
                      RADAR_WRITE_PAIR_BYTES;
    o = RunChunks(device, ids, count, chunk, control, [&](int start, int n, int timeout) {
        return QMX_Interface_RadarDevice_Protocol_SetParameterStatus(device, RADAR_CMD_WRITE_PARAM, static_cast<uint16_t>(n),
                                                                     ids + start, values + start, timeout);
    });
    DbgOutputA(2, "%s, result: %s\r\n", kName, o.result == PARAM_TRANSFER_OK ? "Success" : "Failed");
    return o;
}

int ReadSetting_RadarOperatorConfig(IRadarDevice* device, RadarOperatorConfig* config)
{
    // A link missing at the start gets its own code here; one lost during the transfer comes out
    // of Simple as the general failure.
    if (!QMX_Interface_RadarDevice_IsConnected(device)) return PARAM_TRANSFER_NOT_CONNECTED;
    if (!config) return PARAM_TRANSFER_FAILED;
    return Simple(ReadParamsFromDevice(device, config));
}

int WriteSetting_RadarOperatorConfig(IRadarDevice* device, const RadarOperatorConfig* config)
{
    if (!QMX_Interface_RadarDevice_IsConnected(device)) return PARAM_TRANSFER_NOT_CONNECTED;
    if (!config) return PARAM_TRANSFER_FAILED;
    return Simple(WriteParamsToDevice(device, config));
}
