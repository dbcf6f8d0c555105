#include "log_capture.h"
#include "realtime/core/presence_history.h"
#include "realtime/core/raw_capture_file.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Gate values depend on both the seed and the gate, and the two arrays have opposite signs, so a
// swapped gate, array or record is noticed. Seed 1 gives moving[2] = 102 and motionless[2] = -12.
RealtimeRecord MakeRecord(uint8_t state, uint16_t range, int32_t seed)
{
    RealtimeRecord r;
    r.targetState = state;
    r.targetRange = range;
    for (int g = 0; g < kRealtimeGates; ++g) {
        r.moving[g] = seed * 100 + g;
        r.motionless[g] = -seed * 10 - g;
    }
    return r;
}

// A complete 141-byte frame around the record's 131-byte payload.
Bytes Frame(const RealtimeRecord& r) { return BuildReportFrame(EncodeRealtimeRecord(r)); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares field by field on the raw integers, so neither padding bytes nor a rounding to dB can
// affect the result.
bool SameRecord(const RealtimeRecord& a, const RealtimeRecord& b)
{
    if (a.targetState != b.targetState || a.targetRange != b.targetRange) return false;
    for (int g = 0; g < kRealtimeGates; ++g)
        if (a.moving[g] != b.moving[g] || a.motionless[g] != b.motionless[g]) return false;
    return true;
}

// What one scanner delivered, kept after the scanner itself is gone.
struct Fed {
    std::vector<RealtimeRecord> records;
    std::vector<ReportFrameView> frames;  // data pointers are stale; sizes and offsets only
    std::vector<uint64_t> badTailerAt;
    ReportScanCounters counters;
    size_t carry = 0;
};

// The cuts are ascending positions in the stream, none beyond its end; otherwise cut - pos would
// wrap around to a huge size. For a 141-byte frame the cut {2} feeds 2 bytes and then 139, and no
// cuts feed everything at once. Two equal cuts would give an empty block.
Fed FeedInBlocks(const Bytes& stream, const std::vector<size_t>& cuts)
{
    Fed out;
    ReportFrameScanner s;
    s.SetRecordSink([&](const RealtimeRecord& r) { out.records.push_back(r); });
    s.SetFrameSink([&](const ReportFrameView& f) { out.frames.push_back(f); });
    s.SetBadTailerSink([&](uint64_t at) { out.badTailerAt.push_back(at); });
    size_t pos = 0;
    for (size_t cut : cuts) {
        s.Feed(stream.data() + pos, cut - pos);
        pos = cut;
    }
    // The rest after the last cut. Counters and carry are read after it, since they describe the
    // stream as a whole.
    s.Feed(stream.data() + pos, stream.size() - pos);
    out.counters = s.Counters();
    out.carry = s.CarryOverSize();
    return out;
}

}  // namespace

TEST(RealtimeRecord, EnergyToDb)
{
    // Positive values follow 10 * log10(v): 100000 gives 50 dB and 2 gives 3.0103 dB. Zero and
    // negative energies have no finite logarithm and are shown as 0 dB, the same as an energy of
    // 1.
    const struct {
        int32_t v;
        double db;
    } cases[] = {{1, 0.0}, {10, 10.0}, {100000, 50.0}, {0, 0.0}, {-5, 0.0}, {2, 3.0103}, {INT32_MAX, 93.3193}};
    for (const auto& c : cases) EXPECT_NEAR(c.db, EnergyToDb(c.v), 1e-4) << c.v;
}

TEST(RealtimeRecord, DecodesGoldenPayloadAndRoundTrips)
{
    // State 0x12, range 0x0190 (4.00 m), moving[0] = 10, motionless[15] = -1, the rest 0.
    Bytes payload(kRealtimeRecordSize, 0);
    payload[0] = 0x12;
    // The range is stored low byte first: 0x90, 0x01 is 0x0190 = 400 cm.
    payload[1] = 0x90;
    payload[2] = 0x01;
    payload[3] = 0x0A;
    // The moving energies take 16 * 4 bytes from byte 3 on, so the motionless ones start at byte
    // 67. Gate 15 lies 60 bytes further, at bytes 127 to 130, the end of the payload. Four bytes
    // of 0xFF are -1 as a signed 32-bit value.
    for (int i = 0; i < 4; ++i) payload[67 + 60 + i] = 0xFF;
    RealtimeRecord r;
    ASSERT_TRUE(DecodeRealtimeRecord(payload.data(), payload.size(), &r));
    EXPECT_EQ(0x12, r.targetState);
    // One state byte carries two things: 0x12 gives presence state 2 and, separately, a set flag.
    EXPECT_EQ(2, PresenceState(r.targetState));
    EXPECT_TRUE(StateFlag(r.targetState));
    EXPECT_DOUBLE_EQ(4.00, RangeMetres(r));
    EXPECT_EQ(10, r.moving[0]);
    EXPECT_EQ(-1, r.motionless[15]);
    EXPECT_EQ(payload, EncodeRealtimeRecord(r));
    // A payload one byte short is refused.
    EXPECT_FALSE(DecodeRealtimeRecord(payload.data(), 130, &r));

    const Bytes frame = BuildReportFrame(payload);
    // 4 header bytes, 2 length bytes, 131 payload bytes and 4 tailer bytes make 141. The length
    // 131 is stored low byte first as 0x83, 0x00 and counts the payload alone.
    ASSERT_EQ(141u, frame.size());
    EXPECT_EQ((Bytes{0xF4, 0xF3, 0xF2, 0xF1, 0x83, 0x00}), Bytes(frame.begin(), frame.begin() + 6));
    EXPECT_EQ((Bytes{0xF8, 0xF7, 0xF6, 0xF5}), Bytes(frame.end() - 4, frame.end()));
}

TEST(RealtimeRecord, BytesPerHour)
{
    // 141 bytes * 7 frames * 3600 s = 3553200. A rate that is not a number gives 0 instead of an
    // undefined conversion to an integer.
    EXPECT_EQ(3553200u, EstimatedBytesPerHour(7.0));
    EXPECT_EQ(0u, EstimatedBytesPerHour(0.0));
    EXPECT_EQ(0u, EstimatedBytesPerHour(std::nan("")));
}

// Splitting the stream anywhere never changes what is found.
TEST(ReportFrameScanner, SameResultForEveryBlockSplit)
{
    const Bytes stream = Cat({{0x00, 0xF4, 0xF3}, Frame(MakeRecord(1, 100, 1)), BuildReportFrame(Bytes(20, 0x55)), Frame(MakeRecord(2, 400, 2)), {0xF4, 0xF3, 0xF2}});
    const Fed whole = FeedInBlocks(stream, {});
    ASSERT_EQ(2u, whole.records.size());
    EXPECT_EQ(1u, whole.counters.otherLengthFrames);
    EXPECT_EQ(3u, whole.counters.bytesSkipped);
    EXPECT_EQ(3u, whole.carry);
    for (size_t a = 1; a < stream.size(); ++a) {
        for (size_t b : {a, a + 1, a + 7, stream.size()}) {
            if (b < a || b > stream.size()) continue;
            const Fed f = FeedInBlocks(stream, a == b ? std::vector<size_t>{a} : std::vector<size_t>{a, b});
            ASSERT_EQ(2u, f.records.size()) << a << "," << b;
            EXPECT_TRUE(SameRecord(whole.records[1], f.records[1]));
            EXPECT_EQ(whole.counters.bytesSkipped, f.counters.bytesSkipped) << a << "," << b;
            EXPECT_EQ(whole.carry, f.carry);
        }
    }
}

TEST(ReportFrameScanner, Cases)
{
    const Bytes good = Frame(MakeRecord(1, 250, 7));
    Bytes badTail = Frame(MakeRecord(1, 250, 8));
    badTail[137] = 0x00;  // first tailer byte
    const struct {
        const char* name;
        Bytes stream;
        std::vector<size_t> cuts;
        size_t records, other, bad, skipped, carry;
        std::vector<uint64_t> frameOffsets;
        std::vector<uint64_t> badAt;
    } cases[] = {
        {"header split over blocks", good, {2}, 1, 0, 0, 0, 0, {0}, {}},
        {"header split at every byte", good, {1, 2, 3, 4, 5, 6}, 1, 0, 0, 0, 0, {0}, {}},
        {"N = 20 skipped silently", BuildReportFrame(Bytes(20, 0x11)), {}, 0, 1, 0, 0, 0, {0}, {}},
        {"N = 0 skipped", BuildReportFrame(Bytes{}), {}, 0, 1, 0, 0, 0, {0}, {}},
        {"N = 132 skipped, not decoded", BuildReportFrame(Bytes(132, 0x11)), {}, 0, 1, 0, 0, 0, {0}, {}},
        {"N = 512 (the longest) skipped", BuildReportFrame(Bytes(512, 0x11)), {}, 0, 1, 0, 0, 0, {0}, {}},
        // The search resumes at the expected tailer position 137: the good frame placed there is found.
        {"bad tailer then frame at the expected tailer", Cat({Bytes(badTail.begin(), badTail.begin() + 137), good}), {}, 1, 0, 1, 137, 0, {137}, {137}},
        {"bad tailer then garbage then frame", Cat({badTail, {1, 2, 3}, good}), {70}, 1, 0, 1, 137 + 7, 0, {144}, {137}},
        {"incomplete frame carried", Bytes(good.begin(), good.begin() + 100), {}, 0, 0, 0, 0, 100, {}, {}},
        {"fewer than ten bytes kept", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, 0, 0, 0, 0, 9, {}, {}},
        {"garbage before frame", Cat({Bytes(1000, 0xF4), good}), {500}, 1, 0, 0, 1000, 0, {1000}, {}},
    };
    for (const auto& c : cases) {
        LogCapture log;
        const Fed f = FeedInBlocks(c.stream, c.cuts);
        EXPECT_EQ(c.records, f.counters.recordsDecoded) << c.name;
        EXPECT_EQ(c.records, f.records.size()) << c.name;
        EXPECT_EQ(c.other, f.counters.otherLengthFrames) << c.name;
        EXPECT_EQ(c.bad, f.counters.badTailers) << c.name;
        EXPECT_EQ(c.skipped, f.counters.bytesSkipped) << c.name;
        EXPECT_EQ(c.carry, f.carry) << c.name;
        std::vector<uint64_t> offsets;
        for (const auto& fr : f.frames) offsets.push_back(fr.streamOffset);
        EXPECT_EQ(c.frameOffsets, offsets) << c.name;
        EXPECT_EQ(c.badAt, f.badTailerAt) << c.name;
        EXPECT_EQ(static_cast<int>(c.bad), log.Count("Tailer TAG Invalid!\r\n")) << c.name;
        EXPECT_EQ(c.bad, log.Lines().size()) << c.name;
    }
}

TEST(ReportFrameScanner, StopFlagKeepsTheRestForLater)
{
    const Bytes stream = Cat({Frame(MakeRecord(1, 1, 1)), Frame(MakeRecord(1, 2, 2))});
    // Declared before the scanner, which is given its address, so the flag outlives the scanner.
    std::atomic<int> stop{0};
    ReportFrameScanner s;
    s.SetStopFlag(&stop);
    int seen = 0;
    s.SetRecordSink([&](const RealtimeRecord&) {
        ++seen;
        // Set from inside the first Feed: the scanner has to look at the flag between two records,
        // not just between two blocks.
        stop = 1;
    });
    s.Feed(stream.data(), stream.size());
    EXPECT_EQ(1, seen);
    // The second frame stays whole in the carry, 141 bytes, neither decoded nor counted as
    // skipped.
    EXPECT_EQ(141u, s.CarryOverSize());
    stop = 0;
    // Decodes the kept bytes without any new ones; the flag has to be cleared first, or the scan
    // would stop again.
    s.Rescan();
    EXPECT_EQ(2, seen);
    EXPECT_EQ(0u, s.CarryOverSize());
}

// Random streams of good frames, other lengths, broken tailers and garbage, fed in random
// blocks, give exactly what one whole pass gives, and every good record comes out intact.
TEST(ReportFrameScanner, RandomBlocksMatchWholePass)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        Bytes stream;
        for (int i = 0; i < 200; ++i) {
            switch (rng() % 5) {
            case 0:
            case 1: {
                const Bytes f = Frame(MakeRecord(static_cast<uint8_t>(rng()), static_cast<uint16_t>(rng()),
                                                 static_cast<int32_t>(rng() % 1000)));
                stream.insert(stream.end(), f.begin(), f.end());
                break;
            }
            case 2: {
                const Bytes f = BuildReportFrame(Bytes(rng() % 40, 0xF4));
                stream.insert(stream.end(), f.begin(), f.end());
                break;
            }
            case 3: {
                Bytes f = Frame(MakeRecord(1, 1, 1));
                f[f.size() - 1] ^= 0xFF;
                stream.insert(stream.end(), f.begin(), f.end());
                break;
            }
            default:
                for (unsigned k = rng() % 30; k > 0; --k) stream.push_back(static_cast<uint8_t>(0xF0 + rng() % 16));
            }
        }
        const ReportScanResult whole = ScanReportStream(stream.data(), stream.size());
        std::vector<size_t> cuts;
        for (size_t pos = 0;;) {
            pos += 1 + rng() % 300;
            if (pos >= stream.size()) break;
            cuts.push_back(pos);
        }
        const Fed f = FeedInBlocks(stream, cuts);
        ASSERT_EQ(whole.records.size(), f.records.size());
        for (size_t i = 0; i < f.records.size(); ++i) ASSERT_TRUE(SameRecord(whole.records[i], f.records[i]));
        EXPECT_EQ(whole.counters.otherLengthFrames, f.counters.otherLengthFrames);
        EXPECT_EQ(whole.counters.badTailers, f.counters.badTailers);
        EXPECT_EQ(whole.counters.bytesSkipped, f.counters.bytesSkipped);
        EXPECT_EQ(whole.leftover, f.carry);
        EXPECT_EQ(
            stream.size(), f.counters.bytesSkipped + f.carry +
                               141 * f.counters.recordsDecoded + [&] {
                                   size_t other = 0;
                                   for (const auto& fr : f.frames)
                                       if (fr.payloadLength != 131) other += fr.size;
                                   return other;
                               }());
    }
}

// A header announcing the longest believable frame, fed one byte at a time, and a stream of
// header first bytes must both stay linear: each byte is looked at a bounded number of times.
TEST(ReportFrameScanner, ByteByByteWaitOnLongFrameIsLinear)
{
    Bytes stream = {0xF4, 0xF3, 0xF2, 0xF1, 0x00, 0x02};  // N = 512
    // Payload and tailer are 0xF4 throughout, so the tailer check fails once all 522 bytes are
    // there. The 300000 bytes that follow each look like the start of a header.
    stream.resize(6 + 512 + 4, 0xF4);
    stream.insert(stream.end(), 300000, 0xF4);
    ReportFrameScanner s;
    s.SetLogBadTailers(false);
    // Every call adds one byte, so a scanner that searched its whole carry again each time would
    // need quadratic time for this stream.
    for (uint8_t b : stream) s.Feed(&b, 1);
    EXPECT_EQ(1u, s.Counters().badTailers);
    // Nothing is decoded, so of the 300522 bytes all but the last nine are skipped; nine are one
    // short of the shortest frame.
    EXPECT_EQ(stream.size() - 9, s.Counters().bytesSkipped);
    EXPECT_EQ(9u, s.CarryOverSize());
}

// No report frame carries more than 512 payload bytes: a longer length is a false header and
// must not hold real frames back (at 7 reports a second a 65 535-byte wait would stop decoding
// for 73 s), and a damaged length costs its own frame only, even when the wrong length is
// believable and its expected tailer lies beyond the frames that follow.
TEST(ReportFrameScanner, FalseLengthsCostOnlyTheirOwnBytes)
{
    Bytes frames;
    // The range of each frame is its number, so the list of decoded ranges tells which frame was
    // lost.
    for (uint16_t i = 1; i <= 4; ++i) frames = Cat({frames, Frame(MakeRecord(1, i, i))});
    // Returns a changed copy and leaves the four good frames as they are. Bytes 4 and 5 of a frame
    // are the low and high byte of its length, 0x83 and 0x00 when intact.
    auto damaged = [&](size_t byte, uint8_t value) {
        Bytes b = frames;
        b[kRealtimeFrameSize + byte] = value;  // in frame 2
        return b;
    };
    // With the high byte 0xFF the length is 0xFF83 = 65411, above 512, and is refused at once.
    // With 0x01 it is 387, so the tailer is expected at 141 + 6 + 387 = 534, inside frame 4.
    // Frames 3 and 4 start before that, at 282 and 423, so after the failed check the bytes waited
    // for have to be searched as well. The stray length 513 is the smallest one refused.
    const struct {
        const char* name;
        Bytes stream;
        std::vector<uint16_t> ranges;
        uint64_t badLengths, badTailers;
    } cases[] = {
        {"six stray bytes with length 65535 first", Cat({{0xF4, 0xF3, 0xF2, 0xF1, 0xFF, 0xFF}, frames}), {1, 2, 3, 4}, 1, 0},
        {"stray length 513 first", Cat({{0xF4, 0xF3, 0xF2, 0xF1, 0x01, 0x02}, frames}), {1, 2, 3, 4}, 1, 0},
        {"length high byte 0xFF", damaged(5, 0xFF), {1, 3, 4}, 1, 0},
        {"length high byte 0x01 (387, believable)", damaged(5, 0x01), {1, 3, 4}, 0, 1},
        {"length low byte 0xFF (255)", damaged(4, 0xFF), {1, 3, 4}, 0, 1},
        {"length low byte 0x03", damaged(4, 0x03), {1, 3, 4}, 0, 1},
        {"a payload of exactly 512 bytes is a frame", Cat({BuildReportFrame(Bytes(512, 0x5A)), frames}), {1, 2, 3, 4}, 0, 0},
    };
    for (const auto& c : cases) {
        // The whole stream at once, one frame's length at a time, and 7 bytes at a time, which
        // spreads the frames over many blocks.
        for (size_t block : {c.stream.size(), kRealtimeFrameSize, size_t{7}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            std::vector<size_t> cuts;
            for (size_t at = block; at < c.stream.size(); at += block) cuts.push_back(at);
            const Fed f = FeedInBlocks(c.stream, cuts);
            std::vector<uint16_t> ranges;
            for (const auto& r : f.records) ranges.push_back(r.targetRange);
            EXPECT_EQ(c.ranges, ranges);
            EXPECT_EQ(c.badLengths, f.counters.badLengths);
            EXPECT_EQ(c.badTailers, f.counters.badTailers);
            // Each stream ends with a complete frame, so bytes left over would mean that the
            // scanner still waits on a false length.
            EXPECT_EQ(0u, f.carry);
        }
    }
    // The stray header does not delay the frame behind it: it is decoded with the block
    // that completes it.
    const Bytes stray = Cat({{0xF4, 0xF3, 0xF2, 0xF1, 0xFF, 0xFF}, Frame(MakeRecord(1, 9, 9))});
    ReportFrameScanner s;
    // Feed returns the number of records it decoded in this call.
    EXPECT_EQ(1u, s.Feed(stray.data(), stray.size()));
    EXPECT_EQ(6u, s.Counters().bytesSkipped);
}

TEST(PresenceHistory, KeepsTheLastMinute)
{
    // 7 reports a second for 60 s are 420 entries.
    PresenceHistory h(PresenceHistoryCapacity(7.0));
    ASSERT_EQ(420u, h.Capacity());
    // One push more than the capacity, so the oldest entry has to go. The 0x10 bit is set in each
    // pushed state and is gone when the entry is read back.
    for (int i = 0; i < 421; ++i) h.Push(static_cast<uint8_t>(0x10 | (i % 3)));
    EXPECT_EQ(420u, h.Count());
    // Entry 0 is record 1 (record 0 dropped out); the newest, record 420, is last.
    for (size_t i = 0; i < 420; ++i) ASSERT_EQ((i + 1) % 3, h.At(i)) << i;
    h.Clear();
    EXPECT_EQ(0u, h.Count());
    h.Push(2);
    // A history that is not full is aligned to its newest entry: the single state is read at 419,
    // and the places before it read as 0.
    EXPECT_EQ(0, h.At(0));
    EXPECT_EQ(2, h.At(419));
    EXPECT_EQ(1u, h.Count());
}

TEST(PresenceHistory, SnapshotAndRangesAreTheViewAtEveryFillAndWrap)
{
    for (int pushes : {0, 1, 5, 6, 7, 8, 13, 14, 20}) {
        SCOPED_TRACE(pushes);
        PresenceHistory h(7);
        for (int i = 0; i < pushes; ++i) h.Push(static_cast<uint8_t>(1 + i % 2), 0.5 * i);
        std::vector<uint8_t> view;
        for (size_t i = 0; i < h.Capacity(); ++i) view.push_back(h.At(i));
        EXPECT_EQ(h.Snapshot(), view);
        std::vector<double> ranges;
        for (int i = std::max(0, pushes - 7); i < pushes; ++i) ranges.push_back(0.5 * i);
        EXPECT_EQ(h.Ranges(), ranges);
    }
}

TEST(PresenceHistory, RateIsCorrected)
{
    // A rate that is zero, negative, not finite or far out of range is replaced by 7 and reported
    // as corrected. The capacity is 60 s of the resulting rate, for example 654 * 60 = 39240.
    const struct {
        double fps;
        double valid;
        bool corrected;
        size_t capacity;
    } cases[] = {{7.0, 7.0, false, 420},
                 {10.0, 10.0, false, 600},
                 {654.0, 654.0, false, 39240},
                 {0.0, 7.0, true, 420},
                 {-3.0, 7.0, true, 420},
                 {std::nan(""), 7.0, true, 420},
                 {std::numeric_limits<double>::infinity(), 7.0, true, 420},
                 {1e12, 7.0, true, 420},
                 {0.001, 7.0, true, 420}};
    for (const auto& c : cases) {
        bool corrected = false;
        EXPECT_EQ(c.valid, ValidRadarDataFps(c.fps, &corrected)) << c.fps;
        EXPECT_EQ(c.corrected, corrected) << c.fps;
        // Gets the raw rate, not the corrected one: the capacity function has to do the correction
        // itself, or infinity would become a buffer size.
        EXPECT_EQ(c.capacity, PresenceHistoryCapacity(c.fps)) << c.fps;
    }
}

TEST(RawCaptureFile, NamesNeverReplaceAFileAndSortByTime)
{
    TempFolder tmp;
    // None of these nested folders is made here; Create has to make them.
    const std::string folder = tmp / "a/b/SaveData";
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        // The files are created right after one another, so a time in whole seconds would not tell
        // their names apart. Each object is destroyed at the end of its round without a Close, and
        // its three bytes must be in the file by then.
        RawCaptureFile f;
        ASSERT_TRUE(f.Create(folder));
        EXPECT_TRUE(f.Write("abc", 3));
        paths.push_back(f.Path());
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string name = std::filesystem::path(paths[i]).filename().string();
        // rfind with position 0 tests whether the name starts with the prefix.
        EXPECT_EQ(0u, name.rfind("RadarData_", 0)) << name;
        EXPECT_EQ(".dat", name.substr(name.size() - 4));
        EXPECT_EQ("abc", ReadAll(paths[i]));
        if (i) {
            // The folder is the same for all, so the order is decided by the file names: a later
            // capture sorts after an earlier one.
            EXPECT_LT(paths[i - 1], paths[i]);
        }
    }
}

TEST(RawCaptureFile, FailedWriteLogsOnceAndTheCallerGoesOn)
{
    LogCapture log;
    RawCaptureFile f;
    EXPECT_FALSE(f.Write("x", 1));  // nothing open: refused, silent
    TempFolder tmp;
    tmp.Write("file", "x");
    EXPECT_FALSE(f.Create(tmp / "file/sub"));  // a file where a folder should be
    // The one line comes from the failed Create.
    EXPECT_EQ(1u, log.Lines().size());
#if defined(__linux__)
    // On this device every write fails as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    f.Adopt(full, "/dev/full");
    // Larger than stdio's usual buffer, so the device is reached within Write and the failure
    // shows there, not at a later flush.
    const std::vector<char> block(64 * 1024, 'a');
    EXPECT_FALSE(f.Write(block.data(), block.size()));
    EXPECT_TRUE(f.HasFailed());
    // After a failure further writes are refused without another log line, so a long stream cannot
    // fill the log.
    EXPECT_FALSE(f.Write(block.data(), block.size()));
    f.Close();
    // One line from Create and one from the first failed write; the second write and Close add
    // none.
    EXPECT_EQ(2u, log.Lines().size());
    EXPECT_EQ(1, log.Count("/dev/full"));
#endif
}

namespace {
uint64_t g_fakeNowMs = 0;
// A plain function cannot capture a local variable, so the time it returns is kept in a global
// that the test moves on by hand.
uint64_t FakeNow() { return g_fakeNowMs; }
}  // namespace

// A killed process loses only what is still in its own buffer: no more than about a second of
// stream (at 7 reports a second stdio's 4 KiB would hold 4 s), and never more than the flush size.
TEST(RawCaptureFile, LeavesAtMostAboutASecondUnwritten)
{
    TempFolder tmp;
    RawCaptureFile f;
    f.SetClock(FakeNow);
    // Clock and time are set before Create, so the file's life starts at 5000 ms.
    g_fakeNowMs = 5000;
    ASSERT_TRUE(f.Create(tmp.str()));
    // Asks the file system, which does not see bytes still buffered in the process: this is what
    // would remain after a kill.
    auto onDisk = [&] { return std::filesystem::file_size(f.Path()); };
    const Bytes frame = Frame(MakeRecord(1, 1, 1));
    // Seven reports within the first second, then one more at 1000 ms.
    for (int i = 0; i < 7; ++i) {
        // The times run from 5000 to 5840 ms, all less than a second after the start.
        g_fakeNowMs = 5000 + 140 * static_cast<uint64_t>(i);
        ASSERT_TRUE(f.Write(frame.data(), frame.size()));
    }
    // A full second after the start, so the write itself brings out everything held back: 8 * 141
    // = 1128 bytes.
    g_fakeNowMs = 6000;
    ASSERT_TRUE(f.Write(frame.data(), frame.size()));
    EXPECT_EQ(8 * frame.size(), onDisk());
    EXPECT_EQ(0u, f.BytesUnflushed());
    // A stream that goes quiet: the reader's FlushIfDue between fetches writes the last block out.
    g_fakeNowMs = 7000;
    ASSERT_TRUE(f.Write(frame.data(), frame.size()));
    g_fakeNowMs = 8000;
    EXPECT_TRUE(f.FlushIfDue());
    EXPECT_EQ(9 * frame.size(), onDisk());
    // A fast stream is bounded by size as well.
    const Bytes block(size_t{4096}, 0x5A);
    // The clock stands still at 8000 ms from here on, so during these writes the size alone can
    // cause a flush.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(f.Write(block.data(), block.size()));
        // Strictly less: a write that reaches the limit flushes before it returns.
        EXPECT_LT(f.BytesUnflushed(), RawCaptureFile::kDefaultFlushBytes);
        // What has been accepted is either on disk or still counted as unflushed, so no bytes drop
        // out of the account.
        EXPECT_GE(onDisk() + f.BytesUnflushed(), f.BytesWritten());
    }
    f.Close();
    // Close writes out the remainder: 9 * 141 + 20 * 4096 = 83189 bytes.
    EXPECT_EQ(9 * frame.size() + 20 * block.size(), std::filesystem::file_size(f.Path()));
}
