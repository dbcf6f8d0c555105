// The receive side of one link, without threads: splits incoming bytes into the
// acknowledgement of the command being waited for and everything else ("pass-through", which
// the stream queue receives while collection is on). While a command waits, bytes that may
// begin its acknowledgement are held back until the frame completes or proves foreign, so no
// byte of a consumed acknowledgement ever reaches the stream. Bytes are never reordered.
// With acknowledgements dropped (while command mode lasts), every complete acknowledgement
// frame is kept out of the pass-through, awaited or not (a duplicate, an answer that came
// after its request gave up), so collection may run in command mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hxdev {

class RadarReceivePath {
public:
    // Longest acknowledgement length field accepted (word plus ack bytes); anything longer is
    // not one of ours, which keeps a stray header from holding the stream back for long.
    static constexpr uint16_t kMaxAckLength = 1024;

    // From now on, the first well-formed frame with command word (code | 0x0100) is consumed.
    void Expect(uint16_t code);
    // Stops waiting; held bytes become pass-through (appended to passThrough).
    void CancelExpect(std::vector<uint8_t>& passThrough);
    bool Expecting() const { return m_expecting; }
    size_t HeldBytes() const { return m_held.size(); }
    // Turns the dropping of unawaited acknowledgements on or off; when it goes off with no
    // command waiting, held bytes become pass-through.
    void SetDropAcks(bool drop, std::vector<uint8_t>& passThrough);
    // Bytes of unawaited acknowledgements dropped since construction.
    uint64_t DroppedAckBytes() const { return m_droppedAckBytes; }
    // The length field of a header with the awaited word but longer than kMaxAckLength, seen
    // since the last Expect (0: none). The header passes on as any stray one; this only says
    // that the answer may have been one too long to take.
    uint16_t OverlongAwaitedLength() const { return m_overlongAwaited; }

    // Feeds received bytes. Pass-through bytes are appended to passThrough in arrival order.
    // Returns true when the awaited acknowledgement completed; its bytes (after the command
    // word) are then in ack and the expectation is over.
    bool Feed(const uint8_t* data, size_t len, std::vector<uint8_t>& passThrough, std::vector<uint8_t>& ack);

private:
    bool m_expecting = false;
    bool m_dropAcks = false;
    uint16_t m_ackWord = 0;
    uint64_t m_droppedAckBytes = 0;
    uint16_t m_overlongAwaited = 0;
    std::vector<uint8_t> m_held;
};

}  // namespace hxdev
