#include "module_simulator.h"

#include "sim_detector.h"
#include "sim_firmware.h"
#include "sim_framing.h"
#include "sim_generation.h"
#include "sim_output.h"
#include "sim_parameters.h"
#include "sim_procedure_faults.h"
#include "sim_protocol.h"
#include "sim_random.h"
#include "sim_report.h"
#include "sim_saturation.h"
#include "sim_scene.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

namespace hxsim {

namespace {
// Means "not scheduled". As the largest value it loses every std::min against a real event time.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kPowerCycleOffMs = 300;  // off, then booting
constexpr uint64_t kSoftResetMs = 100;
constexpr uint64_t kRebootAfterImageMs = 300;
constexpr uint64_t kSaturationCheckMs = 400;  // between the start command and the result
constexpr int kBootLoaderBaud = 115200;
constexpr size_t kMaxReceivedLog = 10000;

std::vector<uint8_t> StatusOnly(uint16_t s)
{
    std::vector<uint8_t> v;
    PutU16(v, s);
    return v;
}
std::vector<uint8_t> StatusValue16(uint16_t s, uint16_t value)
{
    std::vector<uint8_t> v;
    PutU16(v, s);
    PutU16(v, value);
    return v;
}
std::vector<uint8_t> StatusValue32(uint16_t s, uint32_t value)
{
    std::vector<uint8_t> v;
    PutU16(v, s);
    PutU32(v, value);
    return v;
}
std::vector<uint8_t> StatusText(uint16_t s, const std::string& text)
{
    std::vector<uint8_t> v;
    PutU16(v, s);
    PutU16(v, static_cast<uint16_t>(text.size()));
    v.insert(v.end(), text.begin(), text.end());
    return v;
}
}  // namespace

struct ModuleSimulator::Impl {
    enum class Boot { App,
                      BootLoader };

    explicit Impl(const SimOptions& o)
        : opt(o),
          rng(o.seed),
          out(rng, faults),
          reader(static_cast<size_t>(std::max(o.maxFrame, 0))),
          scene(static_cast<uint64_t>(o.seed) * 7919u + 17u),
          firmware(o.version)
    {
        params.Set(param::kPowerInterference, PackInterference(o.powerInterferenceState, o.powerInterferenceKHz));
        inBootLoader = o.startInBootLoader;
        ScheduleNextFrame(0);
    }

    static uint32_t PackInterference(uint16_t state, uint16_t khz)
    {
        return static_cast<uint32_t>(state) | (static_cast<uint32_t>(khz) << 16);
    }

    // ---- configuration that tests may change at any time through Options()/Faults()
    int FrameRate() const { return std::clamp(opt.frameRateHz, 1, 1000); }
    uint32_t FwPacketMax() const
    {
        const int m = opt.fwPacketMax > 0 ? opt.fwPacketMax : opt.maxFrame;
        return static_cast<uint32_t>(std::clamp(m, 1, 0xFFFF));
    }
    size_t FrameLimit() const
    {
        // The boot loader's buffer holds one announced packet plus the last packet's pad bytes,
        // and always the file information.
        if (inBootLoader) return std::max<size_t>(FwPacketMax() + 3, kCmdOverhead + 12);
        return static_cast<size_t>(std::max(opt.maxFrame, 0));
    }
    void ApplyPacing()
    {
        out.SetPacing(opt.pace ? (inBootLoader ? kBootLoaderBaud : std::max(opt.baud, 1)) : 0);
    }
    bool LinkUp() const { return !(faults.dropLinkAtMs >= 0 && static_cast<int64_t>(now) >= faults.dropLinkAtMs); }
    bool Offline() const { return rebootAt != kNever; }

    // ---- time
    void ScheduleNextFrame(uint64_t fromMs)
    {
        nextFrameUs = fromMs * 1000 + 1000000 / static_cast<uint64_t>(FrameRate());
    }
    uint64_t NextFrameMs() const { return (nextFrameUs + 999) / 1000; }

    void AdvanceTo(uint64_t target)
    {
        for (;;) {
            const uint64_t frameAt = Offline() ? kNever : NextFrameMs();
            const uint64_t next = std::min({frameAt, rebootAt, powerCycleAt});
            if (next > target) break;
            now = std::max(now, next);
            out.Advance(now);
            if (next == rebootAt) {
                FinishReboot();
            } else if (next == powerCycleAt) {
                powerCycleAt = kNever;
                PowerCycle();
            } else {
                nextFrameUs += 1000000 / static_cast<uint64_t>(FrameRate());
                ProduceFrame();
            }
        }
        now = std::max(now, target);
        out.Advance(now);
    }

    void ProduceFrame()
    {
        const bool interference = (params.Get(param::kPowerInterference) & 0xFFFF) == 2;
        scene.SetPersonEnabled(opt.scenePerson);
        scene.SetInterference(interference);
        const SceneEnergies e = scene.Sample(now);
        gen.Observe(e, interference, now, params, opt.generationExtraMask);
        const Detection d = detector.Update(e, params, now);
        ++frameCounter;
        if (inBootLoader || commandMode) return;
        const uint32_t mode = params.Get(param::kFunctionMode);
        if (mode == kModeReport) {
            Detection flagged = d;
            flagged.state = static_cast<uint8_t>((d.state & 0x0F) | ((opt.reportStateFlags & 0x0F) << 4));
            const std::vector<uint8_t> record = EncodeRealtimeRecord(flagged, e);
            if (opt.onReport) opt.onReport(record);
            out.Send(BuildReportFrame(record), now, now);
        } else if (mode == kModeTransfer) {
            out.Send(BuildReportFrame(EncodeTransferPayload(d, e, frameCounter)), now, now);
        }
    }

    uint64_t NextEventMs() const
    {
        uint64_t t = std::min({rebootAt, powerCycleAt, out.NextDueMs(now)});
        // Frames between reports only move the scene, which catches up on the next Advance.
        const uint32_t mode = params.Get(param::kFunctionMode);
        if (!Offline() && !inBootLoader && !commandMode && (mode == kModeReport || mode == kModeTransfer))
            t = std::min(t, NextFrameMs());
        if (faults.dropLinkAtMs >= 0) t = std::min(t, std::max(now, static_cast<uint64_t>(faults.dropLinkAtMs)));
        return t;
    }

    // ---- reboots
    void StartReboot(uint64_t afterMs, Boot into)
    {
        rebootAt = now + afterMs;
        rebootInto = into;
        commandMode = false;
        reader.Reset();
        out.DropScheduled();
    }
    void FinishReboot()
    {
        rebootAt = kNever;
        int partition = firmware.BootPartition();
        inBootLoader = rebootInto == Boot::BootLoader || partition < 0;
        if (!inBootLoader) firmware.Boot(partition);
        firmware.AbortSession();
        commandMode = false;
        params.Set(param::kFunctionMode, kModeTransfer);
        gen = ThresholdGeneration{};
        detector.Reset();
        readCount = 0;
        writeCount = 0;
        refusedWriteCount = 0;
        reader.Reset();
        ScheduleNextFrame(now);
    }
    void PowerCycle()
    {
        saturation.OnPowerCycle();
        StartReboot(kPowerCycleOffMs, Boot::App);
    }

    // ---- input
    void HostWrite(const uint8_t* data, size_t len)
    {
        if (!LinkUp() || Offline()) return;
        reader.SetMaxFrame(FrameLimit());
        reader.Feed(data, len, [this](const CommandFrame& f) { OnFrame(f); });
        if (Offline()) reader.Reset();
    }

    void OnFrame(const CommandFrame& f)
    {
        received.push_back(ReceivedCommand{f.code, f.payload, now});
        if (received.size() > kMaxReceivedLog) received.pop_front();
        if (Offline() || faults.noAcks) return;
        std::optional<std::vector<uint8_t>> ack;
        lateAckMs = 0;
        if (f.oversize)
            ack = IsFirmwareCommand(f.code) ? StatusValue32(status::kFrameTooLarge, fwerr::kPacketTooLarge)
                                            : StatusOnly(status::kFrameTooLarge);
        else
            ack = inBootLoader ? BootLoaderCommand(f) : AppCommand(f);
        if (ack) {
            const uint64_t at = now + static_cast<uint64_t>(std::max(faults.ackDelayMs, 0) + lateAckMs);
            out.Send(BuildAckFrame(f.code, *ack), now, at);
        }
        AfterAck();
    }

    static bool IsFirmwareCommand(uint16_t code) { return code >= cmd::kFwGetRunningMode && code <= cmd::kFwGetDeviceId; }

    // Work that must follow the acknowledgement on the line.
    void AfterAck()
    {
        if (pendingLeaveReport) {
            pendingLeaveReport = false;
            ProduceFrame();
        }
        if (pendingSaturationResult) {
            pendingSaturationResult = false;
            const uint64_t at = now + static_cast<uint64_t>(std::max(faults.ackDelayMs, 0)) + kSaturationCheckMs;
            if (!faults.procedures.saturationSilent)
                for (const auto& [delay, bytes] :
                     SaturationResultOutput(opt.saturated ? 0 : 1, faults.procedures.saturationShape))
                    out.Send(bytes, now, at + delay);
        }
        if (pendingReboot) {
            // Let the acknowledgement leave before the module goes quiet; from now on it
            // listens to nothing until it has booted.
            pendingReboot = false;
            const uint64_t ackAt = now + static_cast<uint64_t>(std::max(faults.ackDelayMs, 0));
            rebootAt = ackAt + (pendingRebootDelay ? pendingRebootDelay : kSoftResetMs);
            rebootInto = pendingRebootInto;
            pendingRebootDelay = 0;
            commandMode = false;
        }
    }

    std::optional<std::vector<uint8_t>> CommonModeCommands(const CommandFrame& f, uint16_t maxFrame)
    {
        if (f.code == cmd::kEnterCommandMode) {
            if (f.payload.size() != 2) return StatusOnly(status::kRefused);
            commandMode = true;
            std::vector<uint8_t> v = StatusOnly(status::kOk);
            PutU16(v, opt.protocolVersion);
            PutU16(v, maxFrame);
            return v;
        }
        if (f.code == cmd::kLeaveCommandMode) {
            const bool was = commandMode;
            commandMode = false;
            if (was) ScheduleNextFrame(now);
            pendingLeaveReport = was && opt.reportOnLeavingCommandMode;
            return StatusOnly(status::kOk);
        }
        return std::nullopt;
    }

    std::optional<std::vector<uint8_t>> AppCommand(const CommandFrame& f)
    {
        if (auto r = CommonModeCommands(f, static_cast<uint16_t>(std::clamp(opt.maxFrame, 0, 0xFFFF)))) return r;
        if (opt.requireCommandMode && !commandMode) return std::nullopt;  // a streaming module ignores it
        const std::vector<uint8_t>& p = f.payload;
        switch (f.code) {
        case cmd::kReadVersion:
            return StatusText(status::kOk, firmware.RunningVersion());
        case cmd::kReadSerialNumber:
            return StatusText(status::kOk, opt.serialNumber);
        case cmd::kReadParam: {
            const int index = readCount++;
            if (p.size() % 2 != 0) return StatusOnly(status::kRefused);
            // A read is sized by the values it asks for: 4 bytes an id, as the host's chunking
            // counts them ((M - 12) / 4 ids fit, one more does not).
            if (kCmdOverhead + 2 * p.size() > static_cast<size_t>(std::max(opt.maxFrame, 0)))
                return StatusOnly(status::kFrameTooLarge);
            if (faults.failReadChunk >= 0 && index == faults.failReadChunk) return StatusOnly(status::kRefused);
            std::vector<uint16_t> ids;
            for (size_t i = 0; i < p.size(); i += 2) ids.push_back(GetU16(&p[i]));
            std::vector<uint32_t> values;
            if (!params.Read(ids, &values)) return StatusOnly(status::kBadParameter);
            std::vector<uint8_t> v = StatusOnly(status::kOk);
            for (uint32_t x : values) PutU32(v, x);
            if (index == faults.corruptReadChunk && v.size() > 2) v[2] ^= 0x01;
            if (index == faults.lateReadChunk) lateAckMs = std::max(faults.lateReadDelayMs, 0);
            return v;
        }
        case cmd::kWriteParam: {
            if (faults.dropLinkAtWrite >= 0 && writeCount++ == faults.dropLinkAtWrite) {
                faults.dropLinkAtMs = static_cast<int64_t>(now);
                return std::nullopt;
            }
            if (faults.refuseWrite >= 0 && refusedWriteCount++ == faults.refuseWrite) return StatusOnly(status::kRefused);
            std::vector<std::pair<uint16_t, uint32_t>> pairs;
            if (!ParsePairs(p, &pairs)) return StatusOnly(status::kRefused);
            return StatusOnly(params.Write(pairs) ? status::kOk : status::kBadParameter);
        }
        case cmd::kSetFunctionMode: {
            std::vector<std::pair<uint16_t, uint32_t>> pairs;
            if (!ParsePairs(p, &pairs) || pairs.empty()) return StatusOnly(status::kRefused);
            for (const auto& [id, value] : pairs)
                if (id != param::kFunctionMode ||
                    (value != kModeFunction && value != kModeReport && value != kModeTransfer))
                    return StatusOnly(status::kBadParameter);
            params.Set(param::kFunctionMode, pairs.back().second);
            return StatusOnly(status::kOk);
        }
        case cmd::kSensingGenerate:
            if (p.size() != 6 || faults.procedures.refuseGeneration) return StatusOnly(status::kRefused);
            return StatusOnly(gen.Start(GetU16(&p[0]), GetU16(&p[4]), now, opt.generationMs) ? status::kOk
                                                                                             : status::kRefused);
        case cmd::kSensingProgress:
            if (!gen.Started()) return StatusValue16(status::kRefused, 0);
            if (GenerationSilent(gen.Progress(now), faults.procedures)) return std::nullopt;
            return StatusValue16(status::kOk, StalledProgress(gen.Progress(now), faults.procedures));
        case cmd::kSensingResult:
            if (gen.Started() && GenerationSilent(gen.Progress(now), faults.procedures)) return std::nullopt;
            switch (gen.Outcome()) {
            case ThresholdGeneration::Result::Ok:
                return StatusValue16(status::kOk, gen.Mask());
            case ThresholdGeneration::Result::Interference:
                return StatusValue16(status::kInterference, 0);
            case ThresholdGeneration::Result::None:
                break;
            }
            return StatusValue16(status::kRefused, 0);
        case cmd::kSaturationPrepare:
            if (faults.procedures.refuseSaturationPrepare) return StatusOnly(status::kRefused);
            saturation.Prepare();
            if (opt.saturationPowerCycleMs >= 0) powerCycleAt = now + static_cast<uint64_t>(opt.saturationPowerCycleMs);
            return StatusOnly(status::kOk);
        case cmd::kSaturationStart:
            if (faults.procedures.refuseSaturationStart || !saturation.Start()) return StatusOnly(status::kRefused);
            pendingSaturationResult = true;
            return StatusOnly(status::kOk);
        case cmd::kFwGetRunningMode:
            return StatusValue32(status::kOk, FirmwareStore::RunningModeOf(firmware.RunningPartition()));
        case cmd::kFwGetPartitions:
            return StatusValue32(status::kOk, firmware.PartitionMask());
        case cmd::kFwGetDeviceId:
            return StatusValue32(status::kOk, opt.deviceId);
        case cmd::kFwFileInfo:
        case cmd::kFwDataPacket:
            return StatusValue32(status::kRefused, fwerr::kNotInBootLoader);
        case cmd::kFwSoftReset:
            pendingReboot = true;
            pendingRebootInto = Boot::BootLoader;
            return std::nullopt;
        default:
            return StatusOnly(status::kRefused);
        }
    }

    std::optional<std::vector<uint8_t>> BootLoaderCommand(const CommandFrame& f)
    {
        if (auto r = CommonModeCommands(f, static_cast<uint16_t>(FwPacketMax()))) return r;
        switch (f.code) {
        case cmd::kFwGetRunningMode:
            return StatusValue32(status::kOk, kRunBootLoader);
        case cmd::kFwGetPartitions:
            return StatusValue32(status::kOk, firmware.PartitionMask());
        case cmd::kFwGetDeviceId:
            return StatusValue32(status::kOk, opt.deviceId);
        case cmd::kFwFileInfo: {
            const FirmwareAck a = firmware.FileInfo(f.payload, FwPacketMax());
            const uint32_t high = a.status == status::kOk ? static_cast<uint32_t>(opt.fwInfoValueHigh) << 16 : 0;
            return StatusValue32(a.status, a.value | high);
        }
        case cmd::kFwDataPacket: {
            if (faults.dropLinkAtImagePercent >= 0 && firmware.SessionPercent() >= faults.dropLinkAtImagePercent) {
                // Unplugged mid-download: the packet is lost, the boot loader keeps waiting.
                faults.dropLinkAtMs = static_cast<int64_t>(now);
                faults.dropLinkAtImagePercent = -1;
                return std::nullopt;
            }
            const FirmwareAck a = firmware.DataPacket(f.payload, faults.refusePacket);
            if (a.imageComplete) {
                pendingReboot = true;
                pendingRebootInto = Boot::App;
                pendingRebootDelay = kRebootAfterImageMs;
            }
            return StatusValue32(a.status, a.value);
        }
        case cmd::kFwSoftReset:
            pendingReboot = true;
            pendingRebootInto = Boot::App;
            return std::nullopt;
        default:
            return StatusOnly(status::kRefused);
        }
    }

    static bool ParsePairs(const std::vector<uint8_t>& p, std::vector<std::pair<uint16_t, uint32_t>>* pairs)
    {
        if (p.size() % 6 != 0) return false;
        for (size_t i = 0; i < p.size(); i += 6) pairs->emplace_back(GetU16(&p[i]), GetU32(&p[i + 2]));
        return true;
    }

    SimOptions opt;
    // Members are constructed in declaration order, so faults and rng must stay above out, which
    // is built from them.
    SimFaults faults;
    uint64_t now = 0;
    SimRandom rng;
    OutputChannel out;
    CommandFrameReader reader;
    ParameterStore params;
    RadarScene scene;
    PresenceDetector detector;
    ThresholdGeneration gen;
    SaturationCheck saturation;
    FirmwareStore firmware;
    std::deque<ReceivedCommand> received;

    bool commandMode = false;
    bool inBootLoader = false;
    int readCount = 0;
    int writeCount = 0;
    int refusedWriteCount = 0;
    int lateAckMs = 0;  // extra delay of the acknowledgement being built
    uint32_t frameCounter = 0;
    uint64_t nextFrameUs = 0;
    uint64_t rebootAt = kNever;
    Boot rebootInto = Boot::App;
    uint64_t powerCycleAt = kNever;
    // The pending fields are set by a command handler and consumed by AfterAck within the same
    // OnFrame call.
    bool pendingSaturationResult = false;
    bool pendingLeaveReport = false;
    bool pendingReboot = false;
    Boot pendingRebootInto = Boot::App;
    uint64_t pendingRebootDelay = 0;
};

ModuleSimulator::ModuleSimulator(const SimOptions& options) : m_impl(std::make_unique<Impl>(options)) {}
ModuleSimulator::~ModuleSimulator() = default;

void ModuleSimulator::HostWrite(const uint8_t* data, size_t len)
{
    if (!data || !len) return;
    m_impl->HostWrite(data, len);
}

void ModuleSimulator::Advance(uint64_t ms)
{
    m_impl->ApplyPacing();
    const uint64_t room = kNever - 1 - m_impl->now;
    m_impl->AdvanceTo(m_impl->now + std::min(ms, room));
}

uint64_t ModuleSimulator::NowMs() const { return m_impl->now; }

size_t ModuleSimulator::HostRead(uint8_t* out, size_t capacity)
{
    if (!out || !capacity || !m_impl->LinkUp()) return 0;
    m_impl->ApplyPacing();
    return m_impl->out.Read(out, capacity, m_impl->now);
}

size_t ModuleSimulator::PendingOutput() const { return m_impl->out.Pending(); }
uint64_t ModuleSimulator::NextEventMs() const { return m_impl->NextEventMs(); }
bool ModuleSimulator::LinkUp() const { return m_impl->LinkUp(); }
int ModuleSimulator::PacingBaud() const
{
    return m_impl->opt.pace ? (m_impl->inBootLoader ? kBootLoaderBaud : std::max(m_impl->opt.baud, 1)) : 0;
}

std::vector<ReceivedCommand> ModuleSimulator::ReceivedCommands() const
{
    return {m_impl->received.begin(), m_impl->received.end()};
}
void ModuleSimulator::ClearReceivedCommands() { m_impl->received.clear(); }

uint32_t ModuleSimulator::GetParam(uint16_t id) const { return m_impl->params.Get(id); }
void ModuleSimulator::SetParam(uint16_t id, uint32_t value) { m_impl->params.Set(id, value); }
int ModuleSimulator::FunctionMode() const { return static_cast<int>(m_impl->params.Get(param::kFunctionMode)); }
bool ModuleSimulator::InCommandMode() const { return m_impl->commandMode; }
bool ModuleSimulator::InBootLoader() const { return m_impl->inBootLoader; }
std::string ModuleSimulator::RunningVersion() const
{
    return m_impl->inBootLoader ? std::string() : m_impl->firmware.RunningVersion();
}
SimOptions& ModuleSimulator::Options() { return m_impl->opt; }
SimFaults& ModuleSimulator::Faults() { return m_impl->faults; }
void ModuleSimulator::PowerCycle() { m_impl->PowerCycle(); }

}  // namespace hxsim
