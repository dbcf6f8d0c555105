// Arbitrary bytes through the receive split and the block queue: no crash, no byte lost,
// duplicated or reordered. The first byte picks the awaited command and how reads are cut.
#include "device/radar_block_queue.h"
#include "device/radar_receive_path.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    seeds->push_back({0xEE, 0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01});
    seeds->push_back({0x08, 0xF4, 0xF3, 0xF2, 0xF1, 0x02, 0x00, 0xAA, 0xBB, 0xF8, 0xF7, 0xF6, 0xF5, 0xFD, 0xFC, 0xFB,
                      0xFA, 0x06, 0x00, 0x08, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint16_t code = data[0];
    const size_t step = 1 + data[1] % 37;
    data += 2;
    size -= 2;

    hxdev::RadarReceivePath rx;
    hxdev::RadarBlockQueue queue;
    rx.Expect(code);
    std::vector<uint8_t> pass, ack;
    size_t ackFrameBytes = 0;
    const uint8_t* const end = data + size;
    for (size_t pos = 0; pos < size; pos += step) {
        const size_t n = size - pos < step ? size - pos : step;
        pass.clear();
        if (rx.Feed(data + pos, n, pass, ack)) {
            // The consumed frame, rebuilt, must be a real frame of the input.
            const uint16_t word = static_cast<uint16_t>(code | 0x0100);
            const size_t length = ack.size() + 2;
            std::vector<uint8_t> frame = {0xFD, 0xFC, 0xFB, 0xFA, static_cast<uint8_t>(length),
                                          static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(word),
                                          static_cast<uint8_t>(word >> 8)};
            frame.insert(frame.end(), ack.begin(), ack.end());
            frame.insert(frame.end(), {0x04, 0x03, 0x02, 0x01});
            if (std::search(data, end, frame.begin(), frame.end()) == end) std::abort();
            ackFrameBytes += frame.size();
            rx.Expect(code);  // the next command
        }
        queue.Append(pass.data(), pass.size());
    }
    pass.clear();
    rx.CancelExpect(pass);
    queue.Append(pass.data(), pass.size());

    // What was queued is the input with exactly the consumed frames' bytes taken out: a
    // subsequence of it (nothing reordered or invented) of the right length.
    size_t queued = 0;
    const uint8_t* cursor = data;
    RadarDataBlock block;
    while (queue.Pop(&block)) {
        if (block.length <= 0 || block.length > RADAR_DATA_BLOCK_MAX) std::abort();
        for (int32_t i = 0; i < block.length; ++i) {
            cursor = std::find(cursor, end, block.data[i]);
            if (cursor == end) std::abort();
            ++cursor;
        }
        queued += static_cast<size_t>(block.length);
        queue.Release(block.data);
    }
    if (queued + ackFrameBytes != size) std::abort();
    return 0;
}
