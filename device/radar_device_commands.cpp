// Commands over the request engine: command mode, texts, parameters, raw commands.
#include "radar_device_impl.h"

#include "radar_catalogue.h"
#include "radar_device_limits.h"
#include "radar_frame.h"

#include "device/common/time_utils.h"

#include <algorithm>

namespace hxdev {

namespace {

// The firmware version is only ever shown; the serial number names a module in records, so it
// stays as the module gave it and its readers judge (or clean) it.
std::string PrintableAscii(const uint8_t* data, size_t len)
{
    std::string text;
    for (size_t i = 0; i < len; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

}  // namespace

// Makes up to two attempts and holds the command lock over both and over the settle time, so no
// other command gets in between.
int CRadarDevice::StartCmdMode(int protocol, int ackTimeoutMs, int settleMs)
{
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> payload;
    AppendLe16(payload, static_cast<uint16_t>(protocol));
    std::vector<uint8_t> ack;
    bool ok = false;
    // A time-out or a refusal leads to the second attempt. With a time-out of 1000 ms and a silent
    // module, the waits add up to about 3000 ms: the first answer, the overdue answer that
    // Exchange waits for, and the second answer.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        const uint16_t status = Exchange(RADAR_CMD_ENTER_CMD_MODE, payload, ack, ackTimeoutMs);
        // A closed link cannot recover within this call, so a second attempt would be pointless.
        if (status == RADAR_STATUS_NOT_CONNECTED) return 0;
        if (status != RADAR_STATUS_OK) continue;
        if (CheckCmdAckData_RetCode(static_cast<eRADAR_PROTOCOL_VERSION>(protocol), ack.data(),
                                    static_cast<int>(ack.size()), 0) != 0)
            continue;
        ok = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_protocol = protocol;
        // Bytes 4 and 5 carry the module's buffer size, low byte first. A value of 128 is taken as
        // it is and 512 is cut to the ceiling. A shorter answer leaves the size as it was.
        if (ack.size() >= 6) m_maxFrame = std::min<int>(kMaxWriteBuffer, ReadLe16(ack.data() + 4));
        // In command mode the module sends nothing but acknowledgements (and the saturation
        // result): none of them may reach a collection that runs meanwhile.
        SetDropAcksLocked(true);
    }
    // The state lock is already released here, so the I/O thread keeps receiving during the sleep.
    if (ok && settleMs > 0) HQ_Sleep(static_cast<uint32_t>(settleMs));
    return ok ? 1 : 0;
}

uint16_t CRadarDevice::LeaveCmdMode(int ackTimeoutMs)
{
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> ack;
    const uint16_t status = Exchange(RADAR_CMD_LEAVE_CMD_MODE, {}, ack, ackTimeoutMs);
    if (status != RADAR_STATUS_OK) return status;
    const uint16_t answer = CheckCmdAckData_RetCode(RADAR_PROTOCOL_VERSION_2, ack.data(), static_cast<int>(ack.size()), 0);
    if (answer != 0) return answer;
    // Left for sure; after a failed leave the module may still answer, so dropping stays on
    // (report frames never look like acknowledgements, so it costs the stream nothing).
    std::lock_guard<std::mutex> lock(m_mutex);
    SetDropAcksLocked(false);
    return RADAR_STATUS_OK;
}

int CRadarDevice::StopCmdMode(int ackTimeoutMs) { return LeaveCmdMode(ackTimeoutMs) == RADAR_STATUS_OK ? 1 : 0; }

std::string CRadarDevice::ReadTextCommand(uint16_t code, int timeoutMs, size_t* declared)
{
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> ack;
    if (declared) *declared = 0;
    if (Exchange(code, {}, ack, timeoutMs) != RADAR_STATUS_OK || ack.size() < 4 || ReadLe16(ack.data()) != 0) {
        // Word, status and text length before the text.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (declared && m_rx.OverlongAwaitedLength() > 6) *declared = m_rx.OverlongAwaitedLength() - 6u;
        return {};
    }
    const size_t length = ReadLe16(ack.data() + 2);
    if (declared) *declared = length;
    if (4 + length > ack.size()) return {};
    if (code == RADAR_CMD_READ_SERIAL_NUMBER) return std::string(ack.begin() + 4, ack.begin() + 4 + static_cast<std::ptrdiff_t>(length));
    return PrintableAscii(ack.data() + 4, length);
}

uint16_t CRadarDevice::GetParameter(uint16_t command, uint16_t count, const uint16_t* ids, uint32_t* values,
                                    int timeoutMs)
{
    if (count == 0) return RADAR_STATUS_OK;
    if (!ids || !values) return RADAR_STATUS_WRITE_FAILED;
    std::vector<uint8_t> payload;
    payload.reserve(2u * count);
    for (uint16_t i = 0; i < count; ++i) AppendLe16(payload, ids[i]);
    std::vector<uint8_t> ack;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, payload, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    if (ack.size() < 2) return RADAR_STATUS_MALFORMED_ACK;
    if (const uint16_t status = ReadLe16(ack.data())) return status;
    if (ack.size() != 2u + 4u * count) return RADAR_STATUS_BAD_LENGTH;
    for (uint16_t i = 0; i < count; ++i) values[i] = ReadLe32(ack.data() + 2 + 4 * i);
    return RADAR_STATUS_OK;
}

uint16_t CRadarDevice::SetParameter(uint16_t command, uint16_t count, const uint16_t* ids, const uint32_t* values,
                                    int timeoutMs)
{
    if (count == 0) return RADAR_STATUS_OK;
    if (!ids || !values) return RADAR_STATUS_WRITE_FAILED;
    std::vector<uint8_t> payload;
    payload.reserve(6u * count);
    for (uint16_t i = 0; i < count; ++i) {
        AppendLe16(payload, ids[i]);
        AppendLe32(payload, values[i]);
    }
    std::vector<uint8_t> ack;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, payload, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    return CheckCmdAckData_RetCode(RADAR_PROTOCOL_VERSION_2, ack.data(), static_cast<int>(ack.size()), 0);
}

int CRadarDevice::WriteBufferMaxSize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxFrame;
}

// The exchange runs under the command lock, but the checker is called with no lock held, so it may
// itself use the device.
uint16_t CRadarDevice::SendCommand(uint16_t command, const void* payload, uint32_t length, RadarAckChecker checker,
                                   uint64_t context, int timeoutMs)
{
    if (length && !payload) return RADAR_STATUS_WRITE_FAILED;
    if (length > kMaxPayload) return RADAR_STATUS_WRITE_FAILED;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    // With a length of 0 a null payload is allowed and gives an empty body.
    std::vector<uint8_t> body(bytes, bytes + length);
    std::vector<uint8_t> ack;
    int protocol = RADAR_PROTOCOL_VERSION_2;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, body, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    {
        // The checker gets the protocol of the last successful command mode entry, or the one
        // given at open.
        std::lock_guard<std::mutex> lock(m_mutex);
        protocol = m_protocol;
    }
    if (!checker) checker = CheckCmdAckData_RetCode;
    return checker(static_cast<eRADAR_PROTOCOL_VERSION>(protocol), ack.data(), static_cast<int>(ack.size()), context);
}

int CRadarDevice::SendNoAck(uint16_t command, const void* payload, uint32_t length)
{
    if ((length && !payload) || length > kMaxPayload) return 0;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    // Keeps this frame from slipping between another thread's request and its answer.
    std::lock_guard<std::mutex> lock(m_commandMutex);
    return PostWrite(BuildCommandFrame(command, bytes, length)) ? 1 : 0;
}

int CRadarDevice::SetFunctionMode(uint32_t mode)
{
    const uint16_t id = PARAM_FUNCTION_MODE;
    // The id and the mode are passed by address as arrays of one element.
    return SetParameter(RADAR_CMD_SET_FUNCTION_MODE, 1, &id, &mode, kModeTimeoutMs) == RADAR_STATUS_OK ? 1 : 0;
}

}  // namespace hxdev
