/*
 * Drives the module's threshold generation and afterwards reads the new thresholds back.
 * RunSensingGeneration sends the coefficients, polls the progress up to 100 and then asks for the
 * result; the outcome records the step and status at which it ended. ReadBackGeneratedThresholds
 * is a separate call that opens its own command mode, so it belongs after the run has left command
 * mode.
 */
#include "sensing_generation.h"

#include "device/radar_catalogue.h"

#include <cmath>

bool SensingCoefficientInRange(double c) { return c >= kSensingCoefficientMin && c <= kSensingCoefficientMax; }

namespace {
uint16_t Tenths(double coefficient)
{
    const double t = std::round(coefficient * 10.0);
    // Written as a negated comparison so that NaN also ends here; converting NaN or a negative
    // value to uint16_t would be undefined.
    if (!(t >= 0)) return 0;
    return t > 65535 ? 65535 : static_cast<uint16_t>(t);
}
}  // namespace

std::array<uint8_t, 6> SensingGeneratePayload(double moving, double motionless)
{
    // Moving 2.0 and motionless 3.5 give 20, 20, 35, sent as 14 00 14 00 23 00.
    const uint16_t values[3] = {Tenths(moving), 20, Tenths(motionless)};
    std::array<uint8_t, 6> p{};
    for (int i = 0; i < 3; ++i) {
        p[2 * i] = static_cast<uint8_t>(values[i]);
        p[2 * i + 1] = static_cast<uint8_t>(values[i] >> 8);
    }
    return p;
}

SensingGenerationOutcome RunSensingGeneration(IModuleProcedureLink& link, double moving, double motionless,
                                              const SensingGenerationHooks& hooks)
{
    SensingGenerationOutcome out;
    const auto stop = [&] { return hooks.stopRequested && hooks.stopRequested(); };
    link.StartCmdMode();
    const std::array<uint8_t, 6> payload = SensingGeneratePayload(moving, motionless);
    const uint16_t started = link.SendCommand(RADAR_CMD_SENSING_GENERATE, payload.data(),
                                              static_cast<uint32_t>(payload.size()), nullptr,
                                              kSensingCommandTimeoutMs);
    if (started != 0) {
        out.failedAt = SensingStep::StartRefused;
        out.failedStatus = started;
    } else {
        int best = 0;
        int stalled = 0;
        while (out.progress < 100) {
            link.Sleep(kSensingPollIntervalMs);
            // Checked after the sleep and before the next command, so a stop can wait for one poll
            // interval plus a command in progress.
            if (stop()) {
                out.failedAt = SensingStep::Stopped;
                break;
            }
            uint16_t value = 0;
            const uint16_t status =
                link.SendCommand(RADAR_CMD_SENSING_PROGRESS, nullptr, 0, &value, kSensingCommandTimeoutMs);
            if (status != 0) {
                out.failedAt = SensingStep::ProgressFailed;
                out.failedStatus = status;
                break;
            }
            out.progress = value;
            if (hooks.onProgress) hooks.onProgress(out.progress);
            // Progress is measured against the best value so far: after 40, a drop to 35 and a
            // return to 40 both count as stalled polls. A first answer of 0 counts too, because
            // best starts at 0.
            if (out.progress > best) {
                best = out.progress;
                stalled = 0;
            } else if (++stalled >= kSensingMaxStalledPolls && out.progress < 100) {
                out.failedAt = SensingStep::ProgressStalled;
                break;
            }
        }
        // The breaks above all leave progress below 100, so a stopped or failed run never asks for
        // the result.
        if (out.progress >= 100) {
            uint16_t mask = 0;
            out.resultStatus = link.SendCommand(RADAR_CMD_SENSING_RESULT, nullptr, 0, &mask, kSensingCommandTimeoutMs);
            if (out.resultStatus == 0) {
                out.success = true;
                out.mask = mask;
            } else {
                out.failedAt = SensingStep::ResultFailed;
                out.failedStatus = out.resultStatus;
            }
        }
    }
    // Reached from each outcome, including a refused start, so the module is not left in command
    // mode.
    link.StopCmdMode();
    return out;
}

ParamTransferOutcome ReadBackGeneratedThresholds(IRadarDevice* device, RadarOperatorConfig* config)
{
    ParamTransferOutcome out;
    if (!QMX_Interface_RadarDevice_IsConnected(device)) {
        out.result = PARAM_TRANSFER_NOT_CONNECTED;
        return out;
    }
    if (!QMX_Interface_RadarDevice_StartCmdMode(device, RADAR_PROTOCOL_VERSION_2, 500, 150)) {
        // The same failed call is split by the link state: still connected means the module did
        // not answer.
        out.result = QMX_Interface_RadarDevice_IsConnected(device) ? PARAM_TRANSFER_NO_ANSWER : PARAM_TRANSFER_NOT_CONNECTED;
        return out;
    }
    out = ReadParamsFromDevice(device, config);
    // Command mode is left whether or not the read succeeded; out already holds the read's result.
    QMX_Interface_RadarDevice_StopCmdMode(device, 500);
    return out;
}
