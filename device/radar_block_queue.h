// Received bytes waiting for FetchDataBuffer, in blocks of at most RADAR_DATA_BLOCK_MAX
// bytes, plus the blocks handed out and not yet committed. Not locked: the device guards it.
#pragma once

#include "radar_device.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <vector>

namespace hxdev {

class RadarBlockQueue {
public:
    // Queued bytes beyond this drop the oldest blocks (nobody is fetching).
    static constexpr size_t kMaxQueuedBytes = 8u * 1024u * 1024u;

    // Appends in arrival order; fills the newest queued block before starting another.
    // Returns the number of bytes dropped to stay within kMaxQueuedBytes.
    size_t Append(const uint8_t* data, size_t len);
    // Hands out the oldest block; it stays owned here until Release or Clear.
    bool Pop(RadarDataBlock* out);
    // Frees a handed-out block; false when it is not one of ours.
    bool Release(const uint8_t* data);
    // Drops the queued blocks; handed-out ones stay valid (a reader may still hold one).
    void ClearQueued();
    // Drops queued and handed-out blocks.
    void ClearAll();

    bool Empty() const { return m_queued.empty(); }
    size_t QueuedBytes() const { return m_queuedBytes; }
    size_t OutstandingBlocks() const { return m_outstanding.size(); }

private:
    using Block = std::vector<uint8_t>;
    std::deque<std::unique_ptr<Block>> m_queued;
    std::list<std::unique_ptr<Block>> m_outstanding;
    size_t m_queuedBytes = 0;
};

}  // namespace hxdev
