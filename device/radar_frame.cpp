#include "radar_frame.h"

namespace hxdev {

std::vector<uint8_t> BuildCommandFrame(uint16_t code, const uint8_t* payload, size_t length)
{
    std::vector<uint8_t> frame;
    frame.reserve(kFrameOverhead + length);
    frame.insert(frame.end(), kFrameHeader, kFrameHeader + 4);
    AppendLe16(frame, static_cast<uint16_t>(2 + length));
    AppendLe16(frame, code);
    if (payload && length) frame.insert(frame.end(), payload, payload + length);
    frame.insert(frame.end(), kFrameTail, kFrameTail + 4);
    return frame;
}

}  // namespace hxdev
