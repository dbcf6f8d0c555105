// The queue's byte count across a long stream: a reader that keeps up never loses a block, however
// many times the cap has passed through, and a clear starts the count afresh.
#include "device/radar_block_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using hxdev::RadarBlockQueue;

// A stream three times the cap, appended in uneven pieces; the reader pops one block for every
// append and releases each block after reading it (the one before stays held, as a page would
// hold the block it is drawing).
TEST(DeviceBlockQueueAccounting, AKeptUpStreamPassesTheCapWithoutLoss)
{
    RadarBlockQueue q;
    const size_t total = 3 * RadarBlockQueue::kMaxQueuedBytes;
    Bytes piece(RADAR_DATA_BLOCK_MAX + 1000);
    uint8_t next = 0;
    uint8_t expect = 0;
    size_t appended = 0;
    size_t popped = 0;
    size_t dropped = 0;
    const uint8_t* held = nullptr;
    for (size_t i = 0; appended < total; ++i) {
        const size_t n = 1 + (i * 2654435761u) % piece.size();
        for (size_t k = 0; k < n; ++k) piece[k] = next++;
        dropped += q.Append(piece.data(), n);
        appended += n;
        RadarDataBlock block;
        while (q.QueuedBytes() > 2 * RADAR_DATA_BLOCK_MAX && q.Pop(&block)) {
            bool inOrder = true;
            for (int k = 0; k < block.length; ++k) inOrder &= block.data[k] == expect++;
            ASSERT_TRUE(inOrder) << "a block after " << popped << " bytes";
            popped += static_cast<size_t>(block.length);
            if (held) {
                ASSERT_TRUE(q.Release(held));
            }
            held = block.data;
        }
        ASSERT_EQ(appended - popped, q.QueuedBytes());
        ASSERT_LE(q.OutstandingBlocks(), 1u);
    }
    EXPECT_EQ(0u, dropped);
    EXPECT_GT(popped, 2 * RadarBlockQueue::kMaxQueuedBytes);
}

// Clears between bursts of just under the cap: each burst must fit whole, so a count that a
// clear does not reset (or a pop does not lower) shows as dropped bytes in a later burst.
TEST(DeviceBlockQueueAccounting, ClearsAndPopsKeepTheCountExact)
{
    RadarBlockQueue q;
    const Bytes chunk(RADAR_DATA_BLOCK_MAX, 7);
    const size_t perBurst = RadarBlockQueue::kMaxQueuedBytes / chunk.size();
    for (int burst = 0; burst < 4; ++burst) {
        size_t dropped = 0;
        for (size_t i = 0; i < perBurst; ++i) dropped += q.Append(chunk.data(), chunk.size());
        ASSERT_EQ(0u, dropped) << "burst " << burst;
        ASSERT_EQ(perBurst * chunk.size(), q.QueuedBytes());
        RadarDataBlock block;
        ASSERT_TRUE(q.Pop(&block));
        EXPECT_EQ((perBurst - 1) * chunk.size(), q.QueuedBytes());
        if (burst % 2) {
            q.ClearQueued();  // the held block stays valid
            EXPECT_EQ(7, block.data[chunk.size() - 1]);
            EXPECT_TRUE(q.Release(block.data));
        } else {
            EXPECT_TRUE(q.Release(block.data));
            q.ClearAll();
        }
        EXPECT_EQ(0u, q.QueuedBytes());
        EXPECT_TRUE(q.Empty());
        EXPECT_EQ(0u, q.OutstandingBlocks());
    }
    // Past the cap, the oldest go and the count stays at the cap.
    for (size_t i = 0; i < perBurst; ++i) q.Append(chunk.data(), chunk.size());
    EXPECT_EQ(chunk.size(), q.Append(chunk.data(), chunk.size()));
    EXPECT_EQ(RadarBlockQueue::kMaxQueuedBytes, q.QueuedBytes());
}

}  // namespace
