#include "param_transfer.h"

#include "dbg_output.h"
#include "radar_catalogue.h"
#include "radar_device.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kRequestTimeoutMs = 2000;

// Rounds half away from zero into [0, UINT32_MAX]; NaN gives 0.
uint32_t RoundToUint32(double v)
{
    if (!(v > 0)) return 0;
    const double rounded = std::round(v);
    if (rounded >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(rounded);
}

}  // namespace

double LinearThresholdToDb(uint32_t raw) { return raw >= 1 ? 10.0 * std::log10(static_cast<double>(raw)) : 0.0; }

uint32_t DbThresholdToLinear(double db) { return db > 0 ? RoundToUint32(std::pow(10.0, db / 10.0)) : 0; }

uint32_t MetresToDecimetres(double metres) { return RoundToUint32(metres * 10.0); }

int ReadSetting_RadarOperatorConfig(IRadarDevice* device, RadarOperatorConfig* config)
{
    static const char* kName = "ReadSetting_RadarOperatorConfig";
    if (!QMX_Interface_RadarDevice_IsConnected(device)) return PARAM_TRANSFER_NOT_CONNECTED;
    if (!config) return PARAM_TRANSFER_FAILED;

    uint32_t values[RADAR_READ_PARAM_COUNT] = {};
    const int chunk = (QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device) - RADAR_FRAME_OVERHEAD) /
                      RADAR_READ_ID_BYTES;
    bool ok = chunk > 0;
    for (int start = 0; ok && start < RADAR_READ_PARAM_COUNT; start += chunk) {
        const int count = std::min(chunk, RADAR_READ_PARAM_COUNT - start);
        ok = QMX_Interface_RadarDevice_Protocol_GetParameter(device, RADAR_CMD_READ_PARAM, static_cast<uint16_t>(count),
                                                             kRadarReadParamIds + start, values + start,
                                                             kRequestTimeoutMs) != 0;
    }
    if (!ok) {
        DbgOutputA(2, "%s, result: Failed.\r\n", kName);
        return PARAM_TRANSFER_FAILED;
    }

    // values[] follows kRadarReadParamIds: range, delay, interference, then 3 x 16 thresholds.
    config->DetectRangeMax = values[0] / 10.0;
    config->ObjectDisappearDelayTime = values[1];
    config->PowerInterferenceState = static_cast<uint16_t>(values[2] & 0xFFFF);
    config->PowerInterferenceFrequency = static_cast<uint16_t>(values[2] >> 16);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        config->TriggerGateThreshold[g] = LinearThresholdToDb(values[3 + g]);
        config->HoldGateThreshold[g] = LinearThresholdToDb(values[3 + RADAR_GATE_COUNT + g]);
        config->MotionlessHoldGateThreshold[g] = LinearThresholdToDb(values[3 + 2 * RADAR_GATE_COUNT + g]);
    }
    DbgOutputA(2, "%s, result: Success\r\n", kName);
    return PARAM_TRANSFER_OK;
}

int WriteSetting_RadarOperatorConfig(IRadarDevice* device, const RadarOperatorConfig* config)
{
    static const char* kName = "WriteSetting_RadarOperatorConfig";
    if (!QMX_Interface_RadarDevice_IsConnected(device)) return PARAM_TRANSFER_NOT_CONNECTED;
    if (!config) return PARAM_TRANSFER_FAILED;

    uint32_t values[RADAR_WRITE_PARAM_COUNT] = {};
    values[0] = MetresToDecimetres(config->DetectRangeMax);
    values[1] = config->ObjectDisappearDelayTime;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        values[2 + g] = DbThresholdToLinear(config->TriggerGateThreshold[g]);
        values[2 + RADAR_GATE_COUNT + g] = DbThresholdToLinear(config->HoldGateThreshold[g]);
        values[2 + 2 * RADAR_GATE_COUNT + g] = DbThresholdToLinear(config->MotionlessHoldGateThreshold[g]);
    }
    const int chunk = (QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device) - RADAR_FRAME_OVERHEAD) /
                      RADAR_WRITE_PAIR_BYTES;
    bool ok = chunk > 0;
    for (int start = 0; ok && start < RADAR_WRITE_PARAM_COUNT; start += chunk) {
        const int count = std::min(chunk, RADAR_WRITE_PARAM_COUNT - start);
        ok = QMX_Interface_RadarDevice_Protocol_SetParameter(device, RADAR_CMD_WRITE_PARAM, static_cast<uint16_t>(count),
                                                             kRadarWriteParamIds + start, values + start,
                                                             kRequestTimeoutMs) != 0;
    }
    DbgOutputA(2, "%s, result: %s\r\n", kName, ok ? "Success" : "Failed");
    return ok ? PARAM_TRANSFER_OK : PARAM_TRANSFER_FAILED;
}
