#include "sim_framing.h"

#include "sim_protocol.h"

#include <algorithm>
#include <cstring>

namespace hxsim {

void CommandFrameReader::Feed(const uint8_t* data, size_t len,
                              const std::function<void(const CommandFrame&)>& onFrame)
{
    if (len) m_buf.insert(m_buf.end(), data, data + len);
    size_t p = 0;
    for (;;) {
        // Find the next header (or a partial one at the end of the buffer).
        while (p < m_buf.size() && m_buf[p] != kCmdHeader[0]) ++p;
        if (p + 4 > m_buf.size()) {
            // Keep a possible partial header.
            size_t keep = m_buf.size() - p;
            if (keep && std::memcmp(&m_buf[p], kCmdHeader, keep) != 0) {
                ++p;
                continue;
            }
            break;
        }
        if (std::memcmp(&m_buf[p], kCmdHeader, 4) != 0) {
            ++p;
            continue;
        }
        if (p + 8 > m_buf.size()) break;  // need the length and the command word
        const uint16_t L = GetU16(&m_buf[p + 4]);
        const uint16_t code = GetU16(&m_buf[p + 6]);
        if (L < 2) {
            ++p;
            continue;
        }
        const size_t total = kCmdOverhead + (L - 2);
        if (total > m_maxFrame) {
            CommandFrame f;
            f.code = code;
            f.oversize = true;
            p += 8;
            onFrame(f);
            continue;
        }
        if (p + total > m_buf.size()) break;  // incomplete
        if (std::memcmp(&m_buf[p + total - 4], kCmdTail, 4) != 0) {
            ++p;  // bad tail: resynchronise after this header
            continue;
        }
        CommandFrame f;
        f.code = code;
        f.payload.assign(m_buf.begin() + static_cast<std::ptrdiff_t>(p + 8),
                         m_buf.begin() + static_cast<std::ptrdiff_t>(p + total - 4));
        p += total;
        onFrame(f);
    }
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(std::min(p, m_buf.size())));
}

std::vector<uint8_t> BuildCommandFrame(uint16_t word, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f(kCmdHeader, kCmdHeader + 4);
    PutU16(f, static_cast<uint16_t>(2 + payload.size()));
    PutU16(f, word);
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), kCmdTail, kCmdTail + 4);
    return f;
}

std::vector<uint8_t> BuildAckFrame(uint16_t code, const std::vector<uint8_t>& ackBytes)
{
    return BuildCommandFrame(static_cast<uint16_t>(code | kAckFlag), ackBytes);
}

std::vector<uint8_t> BuildReportFrame(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f(kReportHeader, kReportHeader + 4);
    PutU16(f, static_cast<uint16_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), kReportTail, kReportTail + 4);
    return f;
}

}  // namespace hxsim
