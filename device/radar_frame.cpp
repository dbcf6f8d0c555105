/*
 * Serialises one command into a single buffer, sized up front so that each part lands at a known
 * offset.
 */
#include "radar_frame.h"

#include <algorithm>

namespace hxdev {

std::vector<uint8_t> BuildCommandFrame(uint16_t code, const uint8_t* payload, size_t length)
{
    if (!payload) length = 0;
    std::vector<uint8_t> frame(kFrameOverhead + length);
    uint8_t* p = frame.data();
    std::copy(kFrameHeader, kFrameHeader + 4, p);
    // A 3-byte payload gives 5 here and a 15-byte frame; the 16-bit field can describe payloads of
    // up to 65533 bytes.
    const uint16_t lengthField = static_cast<uint16_t>(2 + length);
    p[4] = static_cast<uint8_t>(lengthField & 0xFF);
    p[5] = static_cast<uint8_t>(lengthField >> 8);
    p[6] = static_cast<uint8_t>(code & 0xFF);
    p[7] = static_cast<uint8_t>(code >> 8);
    if (length) std::copy(payload, payload + length, p + 8);
    std::copy(kFrameTail, kFrameTail + 4, p + 8 + length);
    return frame;
}

}  // namespace hxdev
