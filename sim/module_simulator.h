// The module's side of the serial protocol as a plain class: bytes in, bytes out, driven by a
// clock that the owner advances. No threads, no sleeps; the pty server and the in-process
// transport wrap it (and serialise access to it).
//
// How the simulated module answers (status words in sim_protocol.h):
// - Outside command mode it streams (data transfer mode: 13-byte frames; ABD report mode:
//   131-byte records; function mode: nothing) and ignores every command but 0x00FF and 0x00FE
//   (unless requireCommandMode is off). In command mode it sends acknowledgements only, and the
//   saturation result frame.
// - A frame larger than maxFrame is refused with status 2 (kFrameTooLarge) in the status-only
//   form (status + uint32 error 6 for firmware commands). A parameter read counts 4 bytes an
//   id against maxFrame, so (maxFrame - 12) / 4 ids fit and one more is refused.
// - Parameter reads and writes are all or nothing: an id that may not be read (or written)
//   refuses the whole request with status 3 and nothing changes.
// - Threshold generation measures for generationMs; progress reaches 100 when the result is
//   ready. With supply interference (param 0x0005 state 2) the result has status 4 and the
//   thresholds stay.
// - Saturation: prepare arms the check and the module is power cycled saturationPowerCycleMs
//   later (or by PowerCycle()); start then answers status 0 and, 400 ms later, the result
//   frame (report word 0x00F0, result 1 passed, 0 when `saturated`). Start without both
//   steps is refused with status 1.
// - Faults of both procedures (SimFaults::procedures, sim_procedure_faults.h): refusals, a
//   generation that goes quiet or stalls mid-way, a silent saturation check, and result
//   frames split, behind garbage, doubled or with a wrong report word.
// - Firmware: 0x0074 reboots into the boot loader (100 ms, no acknowledgement). The boot
//   loader needs no command mode, paces at 115200 baud, announces fwPacketMax (default
//   maxFrame, with fwInfoValueHigh in the upper half) on the file information, accepts packets
//   of that size plus up to 3 pad bytes (none when it announced 20 or less),
//   checks the sequence and each packet's byte sum, and after the last packet compares the
//   image's sum (extended with 0xFF to a multiple of 4) with the announced checksum. A
//   verified image boots 300 ms after its acknowledgement, with the version of its marker
//   "HX8K-VERSION=..." (unchanged without one). A partition whose download did not verify
//   does not boot; 0x0074 in the boot loader boots another valid one.
// - A reboot or power cycle leaves command mode, returns to data transfer mode and restarts
//   the failReadChunk count; parameters are kept.
#pragma once

#include "sim_procedure_faults.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxsim {

struct SimOptions {
    int maxFrame = 64;  // largest frame the module accepts, reported on 0x00FF
    int frameRateHz = 20;  // report frames per second in ABD report mode (the module's
                           // nominal rate, which halvex8k-sim uses, is 7)
    int baud = 256000;  // for pacing (10 bits a byte) when pace is on
    bool pace = false;  // hold output back to what the baud rate allows
    std::string version = "v1.2.0";
    std::string serialNumber = "HX8K-000123";
    uint32_t deviceId = 0x48583841;  // reported by the boot loader
    uint32_t seed = 1;  // scene and fault randomness

    uint16_t protocolVersion = 2;  // reported on 0x00FF
    int fwPacketMax = 0;  // boot loader's largest packet (0: maxFrame), 1 to 65535;
                          // 20 or less announces a size that holds no image byte
    uint16_t fwInfoValueHigh = 0;  // upper half of the file information's answer, which the
                                   // host must ignore (only the low 16 bits are the size)
    bool requireCommandMode = true;  // outside command mode only 0x00FF/0x00FE are answered
    bool scenePerson = true;  // the scene's person walks in, stands, leaves
    uint64_t generationMs = 4000;  // how long threshold generation measures
    uint16_t generationExtraMask = 0;  // gates always reported as disturbed by generation
    uint16_t powerInterferenceState = 1;  // param 0x0005 low half (2 = abnormal supply)
    uint16_t powerInterferenceKHz = 0;  // param 0x0005 high half
    bool saturated = false;  // the saturation check fails (result 0 instead of 1)
    bool startInBootLoader = false;  // waits in the boot loader from the start, as after a
                                     // download that broke off
    uint8_t reportStateFlags = 0;  // 0..15, the high four bits of every realtime record's state
                                   // byte (the tool only shows whether any is set)
    bool reportOnLeavingCommandMode = false;  // in ABD report mode the first record follows the
                                              // acknowledgement of 0x00FE at once (a module may
                                              // stream within a millisecond of leaving)
    int saturationPowerCycleMs = 1500;  // after prepare the module is power cycled this much
                                        // later; negative: only PowerCycle() does it
    // Tests: sees the payload of every realtime record as it is queued for the tool (on the
    // thread that advances the simulator).
    std::function<void(const std::vector<uint8_t>& payload)> onReport;
};

struct SimFaults {
    double dropByteRate = 0;  // probability that an output byte is dropped
    double corruptByteRate = 0;  // probability that an output byte is flipped
    int refusePacket = -1;  // firmware packet number answered with a failure status
    int ackDelayMs = 0;  // acknowledgements are held back this long
    bool noAcks = false;  // commands are consumed (without effect) and never answered
    int64_t dropLinkAtMs = -1;  // the link goes down at this simulated time (LinkUp() false)
    int dropLinkAtImagePercent = -1;  // the link goes down when a firmware packet arrives after
                                      // this share of the image (0..100) was received
    int failReadChunk = -1;  // the n-th (from 0) parameter read since reset is refused
    int corruptReadChunk = -1;  // the n-th parameter read's first value arrives with its low bit flipped
    int lateReadChunk = -1;  // the n-th parameter read is answered lateReadDelayMs late
    int lateReadDelayMs = 0;
    int dropLinkAtWrite = -1;  // the link goes down when the n-th (from 0) parameter write arrives
    int refuseWrite = -1;  // the n-th (from 0) parameter write is refused, nothing stored
    ProcedureFaults procedures;  // threshold generation and saturation check
};

// One command frame as the module received it (for tests and diagnostics).
struct ReceivedCommand {
    uint16_t code = 0;
    std::vector<uint8_t> payload;
    uint64_t atMs = 0;
};

class ModuleSimulator {
public:
    explicit ModuleSimulator(const SimOptions& options = {});
    ~ModuleSimulator();
    ModuleSimulator(const ModuleSimulator&) = delete;
    ModuleSimulator& operator=(const ModuleSimulator&) = delete;

    // Bytes from the tool. Any framing errors are skipped as a module would.
    void HostWrite(const uint8_t* data, size_t len);
    // Moves the simulated clock forward: report frames, generation progress, delayed
    // acknowledgements, reboots.
    void Advance(uint64_t ms);
    uint64_t NowMs() const;
    // Bytes for the tool (removed from the output queue). With pacing on, only what the baud
    // rate allows up to NowMs() is released.
    size_t HostRead(uint8_t* out, size_t capacity);
    size_t PendingOutput() const;
    // Simulated time of the next moment the module may act without host input (a report, a
    // delayed answer, a paced byte becoming readable, a reboot, the link dropping), so a host
    // can sleep until then; NowMs() when output is readable now, UINT64_MAX when nothing is due.
    uint64_t NextEventMs() const;
    bool LinkUp() const;
    // The line speed the module paces at now (the boot loader's 115200 or the configured
    // baud), 0 when pacing is off.
    int PacingBaud() const;

    // Inspection and setup for tests and the command line server.
    std::vector<ReceivedCommand> ReceivedCommands() const;
    void ClearReceivedCommands();
    uint32_t GetParam(uint16_t id) const;
    void SetParam(uint16_t id, uint32_t value);
    int FunctionMode() const;  // 100 function, 4 ABD report, 0 data transfer
    bool InCommandMode() const;
    bool InBootLoader() const;
    std::string RunningVersion() const;  // empty while in the boot loader
    SimOptions& Options();
    SimFaults& Faults();
    // Switches the module off and on: command mode off, back to data transfer mode, booting
    // the valid application image (or the boot loader when none is valid).
    void PowerCycle();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace hxsim
