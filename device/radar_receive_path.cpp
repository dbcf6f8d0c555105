#include "radar_receive_path.h"

#include "radar_catalogue.h"
#include "radar_frame.h"

#include <algorithm>

namespace hxdev {

void RadarReceivePath::Expect(uint16_t code)
{
    m_expecting = true;
    m_ackWord = static_cast<uint16_t>(code | RADAR_ACK_FLAG);
    m_overlongAwaited = 0;
}

void RadarReceivePath::CancelExpect(std::vector<uint8_t>& passThrough)
{
    m_expecting = false;
    if (m_dropAcks) {
        // Held bytes may still begin an unawaited acknowledgement: scan them again as such.
        std::vector<uint8_t> ack;
        Feed(nullptr, 0, passThrough, ack);
        return;
    }
    passThrough.insert(passThrough.end(), m_held.begin(), m_held.end());
    m_held.clear();
}

void RadarReceivePath::SetDropAcks(bool drop, std::vector<uint8_t>& passThrough)
{
    m_dropAcks = drop;
    if (!drop && !m_expecting) {
        passThrough.insert(passThrough.end(), m_held.begin(), m_held.end());
        m_held.clear();
    }
}

bool RadarReceivePath::Feed(const uint8_t* data, size_t len, std::vector<uint8_t>& passThrough,
                            std::vector<uint8_t>& ack)
{
    if (!m_expecting && !m_dropAcks) {
        passThrough.insert(passThrough.end(), m_held.begin(), m_held.end());
        m_held.clear();
        if (len) passThrough.insert(passThrough.end(), data, data + len);
        return false;
    }
    if (len) m_held.insert(m_held.end(), data, data + len);

    const uint8_t* h = m_held.data();
    const size_t n = m_held.size();
    size_t from = 0;  // bytes before this are settled (passed on or consumed)
    size_t p = 0;
    bool awaitedDone = false;
    while (p < n) {
        if (!m_expecting && !m_dropAcks) {
            p = n;  // nothing more to look for
            break;
        }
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
            if (length > kMaxAckLength && m_expecting) {
                if (avail < 8) break;  // wait for the word
                if (ReadLe16(h + p + 6) == m_ackWord) m_overlongAwaited = length;
            }
            ++p;
            continue;
        }
        if (!m_dropAcks && avail >= 7 && h[p + 6] != (m_ackWord & 0xFF)) {
            ++p;
            continue;
        }
        bool awaited = false;
        if (avail >= 8) {
            const uint16_t word = ReadLe16(h + p + 6);
            awaited = m_expecting && word == m_ackWord;
            if (!awaited && !(m_dropAcks && (word & RADAR_ACK_FLAG))) {
                ++p;
                continue;
            }
        }
        const size_t frameLen = 6u + length + 4u;
        if (avail < frameLen) break;  // wait for the rest of the frame
        if (!std::equal(h + p + 6 + length, h + p + frameLen, kFrameTail)) {
            ++p;
            continue;
        }
        passThrough.insert(passThrough.end(), h + from, h + p);
        if (awaited) {
            ack.assign(h + p + 8, h + p + 6 + length);
            m_expecting = false;
            awaitedDone = true;
        } else {
            m_droppedAckBytes += frameLen;
        }
        p += frameLen;
        from = p;
    }
    passThrough.insert(passThrough.end(), h + from, h + p);
    m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(p));
    return awaitedDone;
}

}  // namespace hxdev
