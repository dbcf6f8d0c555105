// Command and acknowledgement framing: FD FC FB FA, uint16 length L, uint16 command word,
// payload, 04 03 02 01, integers little-endian, L = 2 + payload length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hxdev {

constexpr uint8_t kFrameHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
constexpr uint8_t kFrameTail[4] = {0x04, 0x03, 0x02, 0x01};
constexpr size_t kFrameOverhead = 12;

std::vector<uint8_t> BuildCommandFrame(uint16_t code, const uint8_t* payload, size_t length);

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace hxdev
