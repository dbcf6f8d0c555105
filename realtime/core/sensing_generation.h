// Threshold generation as the module runs it: the generation command with the two
// coefficients, progress polls every 500 ms until 100, then the result with the gates where
// the measurement was disturbed. The procedure is shared by the dialog's worker and the
// command line.
#pragma once

#include "module_procedure_link.h"

#include "params/core/param_transfer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// Coefficient limits of the edits and the command line.
constexpr double kSensingCoefficientMin = 1.0;
constexpr double kSensingCoefficientMax = 20.0;
constexpr double kSensingCoefficientDefault = 2.0;
constexpr int kSensingPollIntervalMs = 500;
constexpr int kSensingCommandTimeoutMs = 2000;
// A module that keeps answering without its progress rising for this many polls (30 s) has
// stalled; the generation then fails instead of polling for ever.
constexpr int kSensingMaxStalledPolls = 60;

// False for values outside [1.0, 20.0] (and NaN).
bool SensingCoefficientInRange(double coefficient);
// round(moving x 10), 20, round(motionless x 10), little-endian.
std::array<uint8_t, 6> SensingGeneratePayload(double movingCoefficient, double motionlessCoefficient);

enum class SensingStep {
    None,  // succeeded
    StartRefused,  // the generation command was refused or not answered
    ProgressFailed,  // a progress poll failed
    ProgressStalled,  // the progress stopped rising
    ResultFailed,  // the result command failed (status in resultStatus)
    Stopped,  // the owner asked the worker to stop
};

struct SensingGenerationOutcome {
    bool success = false;  // the module reported success
    int progress = 0;  // last progress received
    uint16_t resultStatus = 0;  // status of the result command; 0 when it was not sent
    uint16_t mask = 0;  // disturbance gate mask; 0 when none was received
    SensingStep failedAt = SensingStep::None;
    uint16_t failedStatus = 0;  // status of the command that failed (0 for a stall or a stop)
};

struct SensingGenerationHooks {
    // After every successful poll, with the progress in percent (worker thread).
    std::function<void(int progress)> onProgress;
    // Polled between steps; true ends the run (command mode is still left).
    std::function<bool()> stopRequested;
};

// The worker's whole run: command mode, generate, poll, result, command mode off.
SensingGenerationOutcome RunSensingGeneration(IModuleProcedureLink& link, double movingCoefficient,
                                              double motionlessCoefficient, const SensingGenerationHooks& hooks = {});

// After a successful generation: the module's new thresholds read back into config inside
// their own command-mode bracket (the window and the command line both do this before they
// call the generation a success). config is left alone unless the read succeeded.
// result PARAM_TRANSFER_NOT_CONNECTED when the link is gone, NO_ANSWER when command mode or
// a request got no answer, REFUSED when the module refused a request or answered wrongly.
ParamTransferOutcome ReadBackGeneratedThresholds(IRadarDevice* device, RadarOperatorConfig* config);
