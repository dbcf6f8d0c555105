/*
 * Bytes enter through Append into m_queued; Pop moves the oldest block to m_outstanding, and
 * Release frees it there. Moving the unique_ptr leaves the bytes where they are, so the pointer
 * given to the reader stays valid and also identifies the block on its return.
 */
#include "radar_block_queue.h"

#include <algorithm>

namespace hxdev {

size_t RadarBlockQueue::Append(const uint8_t* data, size_t len)
{
    const size_t cap = RADAR_DATA_BLOCK_MAX;
    while (len) {
        if (m_queued.empty() || m_queued.back()->size() >= cap) {
            auto block = std::make_unique<Block>();
            block->reserve(cap);
            m_queued.push_back(std::move(block));
        }
        Block& last = *m_queued.back();
        // With 4000 bytes in the last block and 200 arriving, 96 fill it and 104 start a new one.
        const size_t take = std::min(len, cap - last.size());
        last.insert(last.end(), data, data + take);
        data += take;
        len -= take;
        m_queuedBytes += take;
    }
    size_t dropped = 0;
    // Whole blocks go, so more than the excess may be dropped; the newest always stays.
    while (m_queuedBytes > kMaxQueuedBytes && m_queued.size() > 1) {
        dropped += m_queued.front()->size();
        m_queuedBytes -= m_queued.front()->size();
        m_queued.pop_front();
    }
    return dropped;
}

bool RadarBlockQueue::Pop(RadarDataBlock* out)
{
    if (m_queued.empty()) return false;
    std::unique_ptr<Block> block = std::move(m_queued.front());
    m_queued.pop_front();
    // Handed-out bytes no longer count towards the limit.
    m_queuedBytes -= block->size();
    out->data = block->data();
    out->length = static_cast<int32_t>(block->size());
    m_outstanding.push_back(std::move(block));
    return true;
}

bool RadarBlockQueue::Release(const uint8_t* data)
{
    if (!data) return false;
    auto it = std::find_if(m_outstanding.begin(), m_outstanding.end(),
                           [data](const std::unique_ptr<Block>& b) { return b->data() == data; });
    if (it == m_outstanding.end()) return false;
    m_outstanding.erase(it);
    return true;
}

void RadarBlockQueue::ClearQueued()
{
    m_queued.clear();
    m_queuedBytes = 0;
}

void RadarBlockQueue::ClearAll()
{
    ClearQueued();
    m_outstanding.clear();
}

}  // namespace hxdev
