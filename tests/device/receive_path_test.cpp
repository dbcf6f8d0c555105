// The receive split: the awaited acknowledgement is taken out whole, every other byte passes
// through in order, however the bytes are cut into reads.
#include "device/radar_block_queue.h"
#include "device/radar_receive_path.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The little-endian length, 4, counts the two word bytes and the two status bytes. The word is the
// command code with the answer flag 0x0100 set, so 0x00EE comes back as 0x01EE. With header and
// tail the frame is 14 bytes.
const Bytes kAck = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};  // 0x00EE ok
const Bytes kReport = {0xF4, 0xF3, 0xF2, 0xF1, 0x02, 0x00, 0xAA, 0xBB, 0xF8, 0xF7, 0xF6, 0xF5};
const Bytes kResult = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kOtherAck = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0x08, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
// Differs from kAck only in its last byte, so it cannot be told from a real answer until all 14
// bytes are in; then every one of them has to pass on.
const Bytes kBadTail = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x00};
// The length field claims 65535 bytes. Waiting for them would keep back the genuine answer that
// follows.
const Bytes kHugeLength = {0xFD, 0xFC, 0xFB, 0xFA, 0xFF, 0xFF, 0xEE, 0x01};

struct SplitCase {
    const char* name;
    Bytes before, after;  // around the awaited ack (after: arrives once it is taken)
    bool withAck;
};

TEST(DeviceReceivePath, AckTakenOutAtEverySplit)
{
    const SplitCase cases[] = {
        {"ack alone", {}, {}, true},
        {"noise, then ack, then a report", {0x00, 0xFD, 0xFC, 0x11}, kReport, true},
        {"report frames around", Cat({kReport, kReport}), Cat({kReport}), true},
        {"a result frame and another command's ack are not ours", Cat({kResult, kOtherAck}), kResult, true},
        {"bad tail, then the real ack", kBadTail, {}, true},
        {"a header with a huge length does not hold the stream", kHugeLength, {0x42}, true},
        {"no ack at all", Cat({kReport, kBadTail, {0xFD, 0xFC, 0xFB}}), {}, false},
    };
    for (const auto& c : cases) {
        const Bytes stream = Cat({c.before, c.withAck ? kAck : Bytes{}, c.after});
        const Bytes expectedPass = Cat({c.before, c.after});
        // Two cuts anywhere: covers one, two and three reads.
        for (size_t a = 0; a <= stream.size(); ++a) {
            // Starting b at a, and letting both reach 0 and the stream's end, also makes some of
            // the three reads empty.
            for (size_t b = a; b <= stream.size(); ++b) {
                SCOPED_TRACE(testing::Message() << c.name << " cut " << a << "," << b);
                hxdev::RadarReceivePath rx;
                rx.Expect(0x00EE);
                Bytes pass, ack;
                int got = 0;
                got += rx.Feed(stream.data(), a, pass, ack);
                got += rx.Feed(stream.data() + a, b - a, pass, ack);
                got += rx.Feed(stream.data() + b, stream.size() - b, pass, ack);
                // The last case ends in FD FC FB, which could be the start of an answer and may
                // still be held. Giving up the wait hands such bytes to pass, so this must run
                // before the comparison.
                rx.CancelExpect(pass);
                EXPECT_EQ(c.withAck ? 1 : 0, got);
                if (c.withAck) {
                    // Only what follows the word is handed out, here the two status bytes; header,
                    // length, word and tail are stripped.
                    EXPECT_EQ((Bytes{0x00, 0x00}), ack);
                }
                EXPECT_EQ(expectedPass, pass);
            }
        }
    }
}

// While command mode lasts every acknowledgement frame stays out of the stream, awaited or
// not (a duplicate, an answer that came after its request gave up); report frames, the
// saturation result (word 0x00F0, no answer flag) and broken frames pass in order.
TEST(DeviceReceivePath, UnawaitedAcksDroppedAtEverySplit)
{
    // kAck appears twice on purpose: when 0x00EE is awaited, Feed reports the first one and the
    // second counts as unawaited.
    const Bytes stream = Cat({kReport, kOtherAck, kAck, {0x00, 0xFD, 0xFC}, kResult, kBadTail, kAck, kReport});
    const Bytes expectedPass = Cat({kReport, {0x00, 0xFD, 0xFC}, kResult, kBadTail, kReport});
    for (bool awaiting : {false, true}) {
        for (size_t a = 0; a <= stream.size(); ++a) {
            for (size_t b = a; b <= stream.size(); b += 3) {
                SCOPED_TRACE(testing::Message() << (awaiting ? "awaiting 0x00EE" : "nothing awaited") << " cut " << a
                                                << "," << b);
                hxdev::RadarReceivePath rx;
                Bytes pass, ack;
                rx.SetDropAcks(true, pass);
                if (awaiting) rx.Expect(0x00EE);
                int got = 0;
                got += rx.Feed(stream.data(), a, pass, ack);
                got += rx.Feed(stream.data() + a, b - a, pass, ack);
                got += rx.Feed(stream.data() + b, stream.size() - b, pass, ack);
                rx.SetDropAcks(false, pass);
                EXPECT_EQ(awaiting ? 1 : 0, got);
                EXPECT_EQ(expectedPass, pass);
                // An awaited answer is not counted as dropped. Waiting for 0x00EE leaves one kAck
                // and kOtherAck, 14 + 14 = 28 bytes; with nothing awaited both kAck frames count,
                // giving 42.
                EXPECT_EQ((awaiting ? 1 : 2) * kAck.size() + kOtherAck.size(), rx.DroppedAckBytes());
                EXPECT_EQ(0u, rx.HeldBytes());
            }
        }
    }
    // Turned off with the start of a frame held: the held bytes pass on at once.
    hxdev::RadarReceivePath rx;
    Bytes pass, ack;
    rx.SetDropAcks(true, pass);
    // Nine bytes cover the header, length, word and first status byte: enough to look like an
    // acknowledgement, too few to prove it.
    rx.Feed(kAck.data(), 9, pass, ack);
    EXPECT_TRUE(pass.empty());
    rx.SetDropAcks(false, pass);
    EXPECT_EQ(Bytes(kAck.begin(), kAck.begin() + 9), pass);
}

TEST(DeviceReceivePath, NothingHeldWithoutAWaitingCommand)
{
    hxdev::RadarReceivePath rx;
    Bytes pass, ack;
    // With neither Expect nor SetDropAcks called, even a complete acknowledgement is plain data
    // and comes out within the same call.
    EXPECT_FALSE(rx.Feed(kAck.data(), kAck.size(), pass, ack));
    EXPECT_EQ(kAck, pass);
    EXPECT_EQ(0u, rx.HeldBytes());
}

TEST(DeviceReceivePath, OnlyTheFirstMatchingAckIsConsumed)
{
    hxdev::RadarReceivePath rx;
    rx.Expect(0x00EE);
    const Bytes twice = Cat({kAck, kAck});
    Bytes pass, ack;
    // One Expect covers one answer. The identical second frame arrives in the same read and still
    // passes, because dropping is off.
    EXPECT_TRUE(rx.Feed(twice.data(), twice.size(), pass, ack));
    EXPECT_EQ(kAck, pass);
}

// A frame too short to hold a command word is no acknowledgement, however its bytes read: the
// length-0 frame's tail reads as the word 0x0304, the awaited one here. It passes through
// whole, awaited or dropped alike.
TEST(DeviceReceivePath, FramesOfLengthZeroOrOneAreNeverAcks)
{
    const Bytes lengthZero = {0xFD, 0xFC, 0xFB, 0xFA, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
    const Bytes lengthOne = {0xFD, 0xFC, 0xFB, 0xFA, 0x01, 0x00, 0x04, 0x04, 0x03, 0x02, 0x01};
    struct Case {
        const char* name;
        Bytes frame;
        bool dropAcks;
    } cases[] = {
        {"length 0, awaited", lengthZero, false},
        {"length 0, dropping", lengthZero, true},
        {"length 1, awaited", lengthOne, false},
        {"length 1, dropping", lengthOne, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hxdev::RadarReceivePath rx;
        Bytes pass, ack;
        rx.SetDropAcks(c.dropAcks, pass);
        rx.Expect(0x0204);  // answered with the word 0x0304
        const Bytes stream = Cat({c.frame, kReport});
        EXPECT_FALSE(rx.Feed(stream.data(), stream.size(), pass, ack));
        EXPECT_TRUE(rx.Expecting());
        EXPECT_TRUE(ack.empty());
        rx.CancelExpect(pass);
        rx.SetDropAcks(false, pass);
        EXPECT_EQ(pass, stream);
        EXPECT_EQ(rx.DroppedAckBytes(), 0u);
    }
}

// Dropping switched off while an acknowledgement is awaited and half of it has arrived: not a
// byte of it is released to the stream, and it is still taken whole when the rest comes.
TEST(DeviceReceivePath, DroppingOffMidAnswerReleasesNoneOfIt)
{
    for (size_t cut = 1; cut < kAck.size(); ++cut) {
        SCOPED_TRACE(cut);
        hxdev::RadarReceivePath rx;
        Bytes pass, ack;
        rx.SetDropAcks(true, pass);
        rx.Expect(0x00EE);
        EXPECT_FALSE(rx.Feed(kAck.data(), cut, pass, ack));
        rx.SetDropAcks(false, pass);
        EXPECT_TRUE(pass.empty()) << "released: " << testing::PrintToString(pass);
        const Bytes rest = Cat({Bytes(kAck.begin() + static_cast<std::ptrdiff_t>(cut), kAck.end()), kReport});
        EXPECT_TRUE(rx.Feed(rest.data(), rest.size(), pass, ack));
        EXPECT_EQ(ack, (Bytes{0x00, 0x00}));
        EXPECT_EQ(pass, kReport);
    }
}

TEST(DeviceBlockQueue, BlocksKeepOrderAndSize)
{
    hxdev::RadarBlockQueue q;
    Bytes in(10000);
    std::iota(in.begin(), in.end(), 0);
    // Uneven appends: 1, 4095, 3000, 2904 bytes.
    size_t pos = 0;
    // The first two appends fill one 4096-byte block exactly. The 3000 bytes then take 1096 of the
    // next append to fill the second, leaving 1808 for the last.
    for (size_t n : {1u, 4095u, 3000u, 2904u}) {
        q.Append(in.data() + pos, n);
        pos += n;
    }
    Bytes out;
    RadarDataBlock block;
    std::vector<int> sizes;
    while (q.Pop(&block)) {
        sizes.push_back(block.length);
        // Copied out before Release, since the block's memory may not be read afterwards.
        out.insert(out.end(), block.data, block.data + block.length);
        EXPECT_TRUE(q.Release(block.data));
        EXPECT_FALSE(q.Release(block.data));  // a block is released once
    }
    EXPECT_EQ((std::vector<int>{4096, 4096, 1808}), sizes);
    EXPECT_EQ(in, out);
}

TEST(DeviceBlockQueue, HandedOutBlocksSurviveClearQueued)
{
    hxdev::RadarBlockQueue q;
    const Bytes a(100, 0xAB);
    q.Append(a.data(), a.size());
    RadarDataBlock held;
    ASSERT_TRUE(q.Pop(&held));
    // These bytes arrive after the Pop, so they are the unread ones ClearQueued has to discard
    // while the held block stays.
    q.Append(a.data(), a.size());
    q.ClearQueued();
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(0xAB, held.data[99]);  // still valid (ASan checks)
    EXPECT_EQ(1u, q.OutstandingBlocks());
    // Unlike ClearQueued, this also ends the loan of blocks never released, so held.data must not
    // be read from here on.
    q.ClearAll();
    EXPECT_EQ(0u, q.OutstandingBlocks());
}

TEST(DeviceBlockQueue, UnreadBytesAreBounded)
{
    hxdev::RadarBlockQueue q;
    const Bytes chunk(RADAR_DATA_BLOCK_MAX, 1);
    size_t dropped = 0;
    // Nothing is popped, so the last ten block-sized appends find the queue full, and the byte
    // counts Append returns add up to those ten.
    for (size_t i = 0; i < hxdev::RadarBlockQueue::kMaxQueuedBytes / chunk.size() + 10; ++i)
        dropped += q.Append(chunk.data(), chunk.size());
    EXPECT_LE(q.QueuedBytes(), hxdev::RadarBlockQueue::kMaxQueuedBytes);
    EXPECT_EQ(10u * chunk.size(), dropped);
}

}  // namespace

// An answer longer than the path takes (a module's over-long text) passes on like any stray
// header, but its length is noted when it carries the awaited word, so the caller can say
// "too long" rather than "no answer"; another command's, or none awaited, notes nothing.
TEST(DeviceReceivePath, AnOverlongAnswerToTheAwaitedCommandIsNoted)
{
    const Bytes longSerial = {0xFD, 0xFC, 0xFB, 0xFA, 0xC2, 0x0B, 0xEE, 0x01};  // length 3010
    const Bytes longOther = {0xFD, 0xFC, 0xFB, 0xFA, 0xC2, 0x0B, 0x08, 0x01};
    const struct {
        const char* name;
        Bytes stream;
        bool expecting;
        uint16_t noted;
    } cases[] = {
        {"awaited", Cat({longSerial, {0x37, 0x37}}), true, 3010},
        {"another command's", Cat({longOther, {0x37, 0x37}}), true, 0},
        {"nothing awaited", Cat({longSerial, {0x37, 0x37}}), false, 0},
    };
    for (const auto& c : cases) {
        // One read, and the header cut before its word.
        for (const size_t cut : {c.stream.size(), size_t{7}}) {
            SCOPED_TRACE(testing::Message() << c.name << " cut " << cut);
            hxdev::RadarReceivePath rx;
            Bytes pass, ack;
            rx.SetDropAcks(true, pass);
            if (c.expecting) rx.Expect(0x00EE);
            EXPECT_FALSE(rx.Feed(c.stream.data(), cut, pass, ack));
            EXPECT_FALSE(rx.Feed(c.stream.data() + cut, c.stream.size() - cut, pass, ack));
            EXPECT_EQ(rx.OverlongAwaitedLength(), c.noted);
            rx.CancelExpect(pass);
            rx.SetDropAcks(false, pass);
            EXPECT_EQ(pass, c.stream);  // nothing of it held back or taken
            // The next command starts with nothing noted.
            rx.Expect(0x00EE);
            EXPECT_EQ(rx.OverlongAwaitedLength(), 0u);
        }
    }
}
