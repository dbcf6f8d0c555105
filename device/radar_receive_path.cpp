#include "radar_receive_path.h"

#include "radar_catalogue.h"
#include "radar_frame.h"

#include <algorithm>

namespace hxdev {

void RadarReceivePath::Expect(uint16_t code)
{
    m_expecting = true;
    m_ackWord = static_cast<uint16_t>(code | RADAR_ACK_FLAG);
}

void RadarReceivePath::CancelExpect(std::vector<uint8_t>& passThrough)
{
    m_expecting = false;
    passThrough.insert(passThrough.end(), m_held.begin(), m_held.end());
    m_held.clear();
}

bool RadarReceivePath::Feed(const uint8_t* data, size_t len, std::vector<uint8_t>& passThrough,
                            std::vector<uint8_t>& ack)
{
    if (!m_expecting) {
        passThrough.insert(passThrough.end(), m_held.begin(), m_held.end());
        m_held.clear();
        if (len) passThrough.insert(passThrough.end(), data, data + len);
        return false;
    }
    if (len) m_held.insert(m_held.end(), data, data + len);

    const uint8_t* h = m_held.data();
    const size_t n = m_held.size();
    size_t p = 0;
    while (p < n) {
        const size_t avail = n - p;
        // Header, possibly cut short by the end of what arrived so far.
        const size_t headerAvail = std::min<size_t>(avail, 4);
        if (!std::equal(h + p, h + p + headerAvail, kFrameHeader)) {
            ++p;
            continue;
        }
        if (avail < 6) break;  // wait for the length
        const uint16_t length = ReadLe16(h + p + 4);
        if (length < 2 || length > kMaxAckLength) {
            ++p;
            continue;
        }
        if (avail >= 7 && h[p + 6] != (m_ackWord & 0xFF)) {
            ++p;
            continue;
        }
        if (avail >= 8 && ReadLe16(h + p + 6) != m_ackWord) {
            ++p;
            continue;
        }
        const size_t frameLen = 6u + length + 4u;
        if (avail < frameLen) break;  // wait for the rest of the frame
        if (!std::equal(h + p + 6 + length, h + p + frameLen, kFrameTail)) {
            ++p;
            continue;
        }
        // The awaited acknowledgement.
        passThrough.insert(passThrough.end(), h, h + p);
        ack.assign(h + p + 8, h + p + 6 + length);
        passThrough.insert(passThrough.end(), h + p + frameLen, h + n);
        m_held.clear();
        m_expecting = false;
        return true;
    }
    passThrough.insert(passThrough.end(), h, h + p);
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(p));
    return false;
}

}  // namespace hxdev
