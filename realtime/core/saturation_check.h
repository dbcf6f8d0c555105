// The saturation check's start step as the module runs it: start command, then the result
// frame FD FC FB FA | 04 00 | F0 00 | result | 04 03 02 01 read out of the raw received stream.
// Shared by the dialog's worker and the command line.
#pragma once

#include "module_procedure_link.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Result codes (wParam of the dialog's message 1280).
constexpr int kSaturationPassed = 0;
constexpr int kSaturationFailed = 2;
constexpr int kSaturationInteractionFailed = 1;  // command mode, start refused, broken frame
constexpr int kSaturationNoFrame = -1;  // bytes came, no complete result frame
constexpr int kSaturationSilent = -2;  // not a single byte came
constexpr int kSaturationLinkLost = -3;  // the link went down during the step
constexpr int kSaturationBusy = -4;  // the realtime stream holds the device's stream
constexpr int kSaturationFetchAttempts = 200;
constexpr int kSaturationFetchTimeoutMs = 100;
constexpr size_t kSaturationFrameSize = 14;
constexpr uint16_t kSaturationReportWord = 0x00F0;

// Carries bytes between fetched blocks and finds the result frame in them.
class SaturationFrameScanner {
public:
    // Appends a block and scans: kSaturationPassed / kSaturationFailed when a frame decided
    // (of several complete frames the last decides), kSaturationInteractionFailed for a frame
    // with the right header and length but another report word or tail, else
    // kSaturationNoFrame. Unscanned bytes stay for the next block.
    int Append(const uint8_t* data, size_t len);
    size_t Held() const { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
};

// True when the code ends the fetch loop.
inline bool SaturationDecided(int code) { return code >= 0; }

// Step 1 of the check: prepare command in its own command-mode bracket. The status (0 accepted);
// kSaturationPrepareBusy, with nothing sent, while the realtime stream holds the device.
constexpr uint16_t kSaturationPrepareBusy = 0xA0F0;  // not a module status
uint16_t RunSaturationPrepare(IModuleProcedureLink& link);

struct SaturationStartHooks {
    std::function<bool()> stopRequested;  // polled between fetches
};

// Step 2: raw capture on, command mode, start command, up to 200 fetches of 100 ms, command
// mode off, capture off. Every fetched block is handed back at once, so nothing stays with
// the library. The result code above: kSaturationBusy (nothing done) while the realtime stream
// holds the device, kSaturationLinkLost as soon as a fetch finds the link down.
// startStatus (optional): the start command's status, RADAR_STATUS_TIMEOUT when command mode
// could not be entered.
int RunSaturationStart(IModuleProcedureLink& link, const SaturationStartHooks& hooks = {},
                       uint16_t* startStatus = nullptr);

// String-table id of the text for a result code: 10373, 10374, 10375, 10550 (link lost) or
// 10551 (stream running).
int SaturationResultTextId(int code);

// Dialog states and which buttons they enable.
enum SaturationState : int { kSaturationIdle = 0,
                             kSaturationPrepared = 1,
                             kSaturationRunning = 2,
                             kSaturationFinished = 3 };
struct SaturationButtons {
    bool prepare;
    bool start;
};
SaturationButtons SaturationButtonsFor(int state);
