// The saturation check's result-frame scan fed arbitrary bytes in arbitrary blocks: the last
// result that decided something (or the interaction failure) is what one pass over the whole
// input gives, and what it keeps between blocks stays below one frame unless it stopped at a
// broken frame. The first bytes choose the block sizes.
#include "realtime/core/saturation_check.h"

#include <cstdlib>
#include <vector>

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    const std::vector<uint8_t> passed = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
    std::vector<uint8_t> seed = {3, 5, 9, 2, 0x00, 0xFD, 0xFC};
    seed.insert(seed.end(), passed.begin(), passed.end());
    std::vector<uint8_t> failed = passed;
    failed[8] = 0x00;
    seed.insert(seed.end(), failed.begin(), failed.end());
    seeds->push_back(seed);
    std::vector<uint8_t> wrongWord = passed;
    wrongWord[6] = 0xF1;
    seeds->push_back(wrongWord);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t cutCount = data[0] % 8;
    if (size < 1 + cutCount) return 0;
    const uint8_t* cuts = data + 1;
    data += 1 + cutCount;
    size -= 1 + cutCount;

    SaturationFrameScanner whole;
    const int expected = whole.Append(data, size);

    SaturationFrameScanner split;
    int last = kSaturationNoFrame;
    size_t pos = 0;
    for (size_t i = 0; pos < size && i < size + 16; ++i) {
        const size_t n = cutCount ? cuts[i % cutCount] : size;
        const size_t take = n < size - pos ? n : size - pos;
        const int code = split.Append(data + pos, take);
        pos += take;
        if (code != kSaturationNoFrame && code != kSaturationPassed && code != kSaturationFailed &&
            code != kSaturationInteractionFailed)
            std::abort();
        if (code != kSaturationNoFrame) last = code;
        if (code != kSaturationInteractionFailed && split.Held() >= kSaturationFrameSize) std::abort();
    }
    if (pos < size) {
        const int code = split.Append(data + pos, size - pos);
        if (code != kSaturationNoFrame) last = code;
    }
    if (last != expected) std::abort();
    return 0;
}
