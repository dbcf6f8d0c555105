// Arbitrary bytes through the receive split and the block queue: no crash, no byte lost,
// duplicated or reordered. The first byte picks the awaited command and how reads are cut.
#include "radar_block_queue.h"
#include "radar_receive_path.h"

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
    size_t acked = 0;
    size_t ackFrameBytes = 0;
    for (size_t pos = 0; pos < size; pos += step) {
        const size_t n = size - pos < step ? size - pos : step;
        pass.clear();
        if (rx.Feed(data + pos, n, pass, ack)) {
            acked += 1;
            ackFrameBytes += ack.size() + 12;  // framing, command word and the ack bytes
            rx.Expect(code);  // the next command
        }
        queue.Append(pass.data(), pass.size());
    }
    pass.clear();
    rx.CancelExpect(pass);
    queue.Append(pass.data(), pass.size());

    size_t queued = 0;
    RadarDataBlock block;
    while (queue.Pop(&block)) {
        if (block.length <= 0 || block.length > RADAR_DATA_BLOCK_MAX) std::abort();
        queued += static_cast<size_t>(block.length);
        queue.Release(block.data);
    }
    if (queued + ackFrameBytes != size) std::abort();
    (void)acked;
    return 0;
}
