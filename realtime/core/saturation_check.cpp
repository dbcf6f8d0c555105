/*
 * Runs the saturation check in two steps over a module link: a prepare command, then a start
 * command followed by a search of the raw received stream for the result frame. Each step first
 * claims the receive stream through StreamClaim and sends nothing if the claim is refused. The
 * start step passes fetched blocks to SaturationFrameScanner, which joins frames split across
 * blocks, and stops at the first non-negative code. The last two functions turn result codes and
 * dialog states into text ids and button flags.
 */
#include "saturation_check.h"

#include "device/radar_catalogue.h"

namespace {
// Compared after a little-endian read, so the bytes FD FC FB FA on the wire give 0xFAFBFCFD.
constexpr uint32_t kHeader = 0xFAFBFCFD;
constexpr uint32_t kTail = 0x01020304;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

int SaturationFrameScanner::Append(const uint8_t* data, size_t len)
{
    // A null or empty block adds nothing, but the bytes still held are scanned again.
    if (data && len) m_bytes.insert(m_bytes.end(), data, data + len);
    int result = kSaturationNoFrame;
    size_t p = 0;
    const size_t a = m_bytes.size();
    // A shorter remainder waits for the next block: with 20 bytes and a good frame at offset 0, 6
    // bytes stay held.
    while (p + kSaturationFrameSize <= a) {
        const uint8_t* f = m_bytes.data() + p;
        if (U32(f) != kHeader || U16(f + 4) != 4) {
            // Moving on by a single byte finds a header at any offset, even behind unrelated
            // report data.
            ++p;
            continue;
        }
        // This frame is not consumed, and it overrides a good frame found earlier in the same
        // call.
        if (U16(f + 6) != kSaturationReportWord || U32(f + 10) != kTail) {
            result = kSaturationInteractionFailed;
            break;
        }
        result = U16(f + 8) == 1 ? kSaturationPassed : kSaturationFailed;
        p += kSaturationFrameSize;
    }
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<long>(p));
    return result;
}

namespace {
// Holds the link's claim on the received stream for one step.
class StreamClaim {
public:
    explicit StreamClaim(IModuleProcedureLink& link) : m_link(link), m_held(link.ClaimReceiveStream()) {}
    ~StreamClaim()
    {
        // A refused claim belongs to another holder, so it must not be released here.
        if (m_held) m_link.ReleaseReceiveStream();
    }
    bool Held() const { return m_held; }

private:
    IModuleProcedureLink& m_link;
    bool m_held;
};
}  // namespace

uint16_t RunSaturationPrepare(IModuleProcedureLink& link)
{
    const StreamClaim claim(link);
    if (!claim.Held()) return kSaturationPrepareBusy;
    link.StartCmdMode();
    const uint16_t status = link.SendCommand(RADAR_CMD_SATURATION_PREPARE, nullptr, 0, nullptr, 2000);
    link.StopCmdMode();
    return status;
}

int RunSaturationStart(IModuleProcedureLink& link, const SaturationStartHooks& hooks, uint16_t* startStatus)
{
    // Declared first, so the stream is released last, after command mode and the raw capture have
    // ended.
    const StreamClaim claim(link);
    if (!claim.Held()) {
        // This 0 does not mean accepted; the caller has to look at the returned code first.
        if (startStatus) *startStatus = 0;
        return kSaturationBusy;
    }
    link.BeginRawCapture();
    int result = kSaturationInteractionFailed;
    const uint16_t status = link.StartCmdMode() ? link.SendCommand(RADAR_CMD_SATURATION_START, nullptr, 0, nullptr, 2000)
                                                : RADAR_STATUS_TIMEOUT;
    if (startStatus) *startStatus = status;
    if (status == RADAR_STATUS_NOT_CONNECTED || !link.IsConnected()) {
        result = kSaturationLinkLost;
    } else if (status == 0) {
        // A module that says nothing at all has not passed: silence is a failed interaction.
        result = kSaturationSilent;
        SaturationFrameScanner scanner;
        for (int i = 0; i < kSaturationFetchAttempts; ++i) {
            if (hooks.stopRequested && hooks.stopRequested()) break;
            RadarDataBlock block;
            if (!link.FetchDataBuffer(&block, kSaturationFetchTimeoutMs)) {
                // A lost link ends the check now, not after the remaining attempts.
                if (!link.IsConnected()) {
                    result = kSaturationLinkLost;
                    break;
                }
                continue;
            }
            // The scanner copies the bytes, so the block can go back to the library straight after
            // this call.
            const int code = scanner.Append(block.data, block.data ? static_cast<size_t>(block.length) : 0);
            link.CommitDataBuffer(&block);
            // Replaces kSaturationSilent once a block has arrived, even if it held no frame.
            result = code;
            if (SaturationDecided(result)) break;
        }
    }
    link.StopCmdMode();
    link.EndRawCapture();
    return result;
}

int SaturationResultTextId(int code)
{
    switch (code) {
    case kSaturationPassed:
        return 10373;
    case kSaturationFailed:
        return 10374;
    case kSaturationLinkLost:
        return 10550;
    case kSaturationBusy:
        return 10551;
    // Covers the failed interaction, no frame and silence, which share one text.
    default:
        return 10375;
    }
}

SaturationButtons SaturationButtonsFor(int state)
{
    switch (state) {
    case kSaturationIdle:
        return {true, false};
    case kSaturationPrepared:
        return {false, true};
    case kSaturationRunning:
    case kSaturationFinished:
        return {false, false};
    default:
        return {true, true};
    }
}
