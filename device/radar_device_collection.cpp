// Collection of the received stream for FetchDataBuffer.
#include "radar_device_impl.h"

#include "radar_device_limits.h"

#include "device/common/time_utils.h"

#include <algorithm>

namespace hxdev {

void CRadarDevice::BeginRawCapture() { Start(); }

int CRadarDevice::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.ClearQueued();
    m_collecting = true;
    m_dropLogged = false;
    m_droppedBytes = 0;
    return 1;
}

uint64_t CRadarDevice::DroppedBytes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedBytes;
}

int CRadarDevice::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_collecting = false;
    m_queue.ClearQueued();
    m_queueCv.notify_all();
    return 1;
}

int CRadarDevice::Fetch(RadarDataBlock* block, int timeoutMs)
{
    if (!block) return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Queued data is handed out even after the link is gone; waiting is for an empty queue.
    if (m_queue.Empty()) {
        if (!m_connected) {
            // Keep a reader that polls a closed handle from spinning.
            lock.unlock();
            // A time-out of 1000 sleeps 50 ms here, and a negative one does not sleep.
            HQ_Sleep(static_cast<uint32_t>(std::clamp(timeoutMs, 0, 50)));
            lock.lock();
        } else {
            m_queueCv.wait_for(lock, Ms(timeoutMs), [&] { return !m_queue.Empty() || !m_connected; });
        }
    }
    return m_queue.Pop(block) ? 1 : 0;
}

int CRadarDevice::Commit(RadarDataBlock* block)
{
    if (!block) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool ok = m_queue.Release(block->data);
    // Cleared even if Release refuses the pointer, so the caller's block no longer refers to the
    // buffer.
    block->data = nullptr;
    block->length = 0;
    return ok ? 1 : 0;
}

}  // namespace hxdev
