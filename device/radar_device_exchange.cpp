// The request engine: one frame written, its acknowledgement awaited, late answers dropped.
#include "radar_device_impl.h"

#include "radar_device_limits.h"
#include "radar_frame.h"

#include "device/common/dbg_output.h"

#include <algorithm>

namespace hxdev {

bool CRadarDevice::PostWrite(std::vector<uint8_t> frame)
{
    auto request = std::make_shared<WriteRequest>();
    request->bytes = std::move(frame);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_connected || !m_transport) return false;
    m_writes.push_back(request);
    m_transport->Wake();
    m_writeCv.wait_for(lock, Ms(kWriteTimeoutMs + 1000), [&] { return request->done || !m_connected; });
    if (!request->done) {
        m_writes.erase(std::remove(m_writes.begin(), m_writes.end(), request), m_writes.end());
        return false;
    }
    return request->ok;
}

uint16_t CRadarDevice::Exchange(uint16_t code, const std::vector<uint8_t>& payload, std::vector<uint8_t>& ack,
                                int timeoutMs)
{
    ack.clear();
    if (payload.size() > kMaxPayload) return RADAR_STATUS_WRITE_FAILED;
    bool discarded = false;
    uint64_t generation = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_connected) return RADAR_STATUS_NOT_CONNECTED;
        // Answers carry no request number: an answer to a timed-out request would pass for the
        // answer to the next one with the same word (and, for reads of equal length, put its
        // values into the wrong fields). So such a request first waits for the overdue answer,
        // for as long again as the time-out that expired, and drops it.
        if (m_overdue) {
            if (m_overdueCode == code)
                m_ackCv.wait_until(lock, m_overdueUntil, [&] { return m_ackReady || !m_connected; });
            discarded = m_ackReady && m_overdueCode == code;
            m_overdue = false;
            if (!m_connected) return RADAR_STATUS_NOT_CONNECTED;
        }
        CancelExpectLocked();
        m_rx.Expect(code);
        m_ackReady = false;
        m_ack.clear();
        // Taken before the write: a cancel that comes while the frame is still being written
        // (the module may already have it) must end this request's wait too.
        generation = m_cancelGeneration;
    }
    if (discarded) DbgOutputA(2, "Radar device: late answer to command 0x%04X discarded.\r\n", code);
    if (!PostWrite(BuildCommandFrame(code, payload.data(), payload.size()))) {
        std::lock_guard<std::mutex> lock(m_mutex);
        CancelExpectLocked();
        return m_connected ? RADAR_STATUS_WRITE_FAILED : RADAR_STATUS_NOT_CONNECTED;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ackCv.wait_for(lock, Ms(timeoutMs),
                     [&] { return m_ackReady || !m_connected || m_cancelGeneration != generation; });
    if (m_ackReady) {
        ack.swap(m_ack);
        m_ackReady = false;
        return RADAR_STATUS_OK;
    }
    if (!m_connected) {
        CancelExpectLocked();
        return RADAR_STATUS_NOT_CONNECTED;
    }
    // Still expecting: a late answer is consumed here, never passed on as stream bytes. A
    // cancelled wait is not owed more than the quiet time of an ordinary request.
    m_overdue = true;
    m_overdueCode = code;
    const bool cancelled = m_cancelGeneration != generation;
    m_overdueUntil = std::chrono::steady_clock::now() + Ms(cancelled ? std::min(timeoutMs, kCancelledQuietMs) : timeoutMs);
    return RADAR_STATUS_TIMEOUT;
}

void CRadarDevice::CancelWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_cancelGeneration;
    m_ackCv.notify_all();
}

bool CRadarDevice::HasAnswered()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_answered;
}

}  // namespace hxdev
