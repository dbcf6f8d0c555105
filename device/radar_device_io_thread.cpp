// The I/O thread: writes the queued frames, reads the link and splits what arrives into the
// awaited acknowledgement and the collected stream.
#include "radar_device_impl.h"

#include "radar_device_limits.h"
#include "radar_frame.h"

#include "device/common/dbg_output.h"
#include "device/common/time_utils.h"

#include <algorithm>

namespace hxdev {

void CRadarDevice::IoThreadMain(IRadarTransport* transport)
{
    std::vector<uint8_t> buffer(RADAR_DATA_BLOCK_MAX);
    std::vector<uint8_t> pass;
    std::vector<uint8_t> ack;
    uint64_t rx = 0;
    uint64_t tx = 0;
    uint64_t lastSpeed = MS_GetTime();
    bool lost = false;
    while (!m_stopIo) {
        for (;;) {
            std::shared_ptr<WriteRequest> request;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_writes.empty()) break;
                request = m_writes.front();
                m_writes.pop_front();
            }
            const bool ok = transport->Write(request->bytes.data(), request->bytes.size(), kWriteTimeoutMs);
            if (ok) tx += request->bytes.size();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                request->done = true;
                request->ok = ok;
            }
            m_writeCv.notify_all();
        }
        const int n = transport->Read(buffer.data(), buffer.size(), kIoWaitMs);
        if (n < 0) {
            lost = true;
            break;
        }
        if (n > 0) {
            rx += static_cast<uint64_t>(n);
            const bool answerSeen =
                std::search(buffer.begin(), buffer.begin() + n, std::begin(kFrameHeader), std::end(kFrameHeader)) !=
                buffer.begin() + n;
            pass.clear();
            ack.clear();
            size_t dropped = 0;
            bool logDrop = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (answerSeen) m_answered = true;
                if (m_rx.Feed(buffer.data(), static_cast<size_t>(n), pass, ack)) {
                    m_ack.swap(ack);
                    m_ackReady = true;
                    m_answered = true;
                    m_ackCv.notify_all();
                }
                if (m_collecting && !pass.empty()) {
                    dropped = m_queue.Append(pass.data(), pass.size());
                    m_droppedBytes += dropped;
                    m_queueCv.notify_all();
                    if (dropped && !m_dropLogged) logDrop = m_dropLogged = true;
                }
            }
            if (logDrop) DbgOutputA(2, "Radar device: receive queue full, oldest bytes dropped.\r\n");
        }
        const uint64_t now = MS_GetTime();
        if (now - lastSpeed >= 1000) {
            const uint64_t span = now - lastSpeed;
            NotifySpeed(rx * 1000 / span, tx * 1000 / span);
            rx = tx = 0;
            lastSpeed = now;
        }
    }
    transport->Close();
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (lost) was = TakeAnnouncedLocked();
        FailWritesLocked();
        m_ackCv.notify_all();
        m_queueCv.notify_all();
    }
    if (was) {
        DbgOutputA(2, "Radar device: link to %s lost.\r\n", m_portName.c_str());
        NotifyDisconnected();
    }
}

// Both flags fall in one step under m_mutex, so when a close and a lost link coincide only the
// first caller gets true and listeners hear of one disconnection.
bool CRadarDevice::TakeAnnouncedLocked()
{
    const bool was = m_announced;
    m_connected = false;
    m_announced = false;
    return was;
}

void CRadarDevice::FailWritesLocked()
{
    for (auto& request : m_writes) {
        request->done = true;
        request->ok = false;
    }
    m_writes.clear();
    m_writeCv.notify_all();
}

void CRadarDevice::QueueLocked(const std::vector<uint8_t>& pass)
{
    if (m_collecting && !pass.empty()) {
        m_queue.Append(pass.data(), pass.size());
        m_queueCv.notify_all();
    }
}

// Bytes held back while waiting for an acknowledgement return to the collected stream; they are
// discarded if nothing is being collected.
void CRadarDevice::CancelExpectLocked()
{
    if (!m_rx.Expecting() && m_rx.HeldBytes() == 0) return;
    std::vector<uint8_t> pass;
    m_rx.CancelExpect(pass);
    QueueLocked(pass);
}

void CRadarDevice::SetDropAcksLocked(bool drop)
{
    std::vector<uint8_t> pass;
    m_rx.SetDropAcks(drop, pass);
    QueueLocked(pass);
}

}  // namespace hxdev
