// The report frame scanner fed arbitrary bytes in arbitrary blocks gives exactly what a small
// model of the frame rules, written here byte by byte, finds in the whole input: the same
// records (their fields read from the payload here), frames, bad tailers, counters and
// carry-over. The first bytes choose the block sizes.
#include "realtime/core/report_frame_scanner.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    RealtimeRecord r;
    r.targetState = 1;
    r.targetRange = 250;
    for (int g = 0; g < kRealtimeGates; ++g) r.moving[g] = r.motionless[g] = 100 * g;
    const std::vector<uint8_t> frame = BuildReportFrame(EncodeRealtimeRecord(r));
    std::vector<uint8_t> seed = {7, 141, 3, 0, 0xF4, 0xF3, 0xF2, 0xF1, 0xFF, 0xFF};  // cuts, then a stray header
    seed.insert(seed.end(), frame.begin(), frame.end());
    const std::vector<uint8_t> other = BuildReportFrame(std::vector<uint8_t>(13, 0x22));
    seed.insert(seed.end(), other.begin(), other.end());
    seed.insert(seed.end(), frame.begin(), frame.begin() + 137);  // bad tailer
    seed.insert(seed.end(), frame.begin(), frame.end());
    seeds->push_back(seed);
    // The longest frame there is, then a header one byte longer than that.
    std::vector<uint8_t> edges = {2, 200, 61};
    const std::vector<uint8_t> longest = BuildReportFrame(std::vector<uint8_t>(512, 0x33));
    edges.insert(edges.end(), longest.begin(), longest.end());
    edges.insert(edges.end(), {0xF4, 0xF3, 0xF2, 0xF1, 0x01, 0x02});
    edges.insert(edges.end(), longest.begin(), longest.end());
    seeds->push_back(edges);
}

namespace {

struct Pass {
    std::vector<std::vector<uint8_t>> frames;  // every well-framed frame, bytes and offset
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> badTailerAt;
    std::vector<RealtimeRecord> records;
    ReportScanCounters counters;
    size_t carry = 0;
};

uint32_t Le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// The rules, one position at a time: a frame is F4 F3 F2 F1, a length N (16 bits, little
// endian) of at most 512, N payload bytes and F8 F7 F6 F5. A position that starts no frame is
// skipped by one byte (a header with a longer length, or whose tailer is missing, too); a
// header whose frame would end past the input stops the scan, as do fewer than 10 bytes left,
// and what is left is held. A good frame is passed over whole; N = 131 is a report: state,
// range (16 bits), 16 moving then 16 motionless energies (32 bits each).
Pass Model(const uint8_t* data, size_t size)
{
    static const uint8_t kHeader[4] = {0xF4, 0xF3, 0xF2, 0xF1};
    static const uint8_t kTailer[4] = {0xF8, 0xF7, 0xF6, 0xF5};
    Pass out;
    size_t p = 0;
    while (size - p >= 10) {
        const size_t n = Le(data + p + 4, 2);
        if (std::memcmp(data + p, kHeader, 4) != 0 || n > 512) {
            if (std::memcmp(data + p, kHeader, 4) == 0) ++out.counters.badLengths;
            ++out.counters.bytesSkipped;
            ++p;
            continue;
        }
        if (size - p < n + 10) break;
        if (std::memcmp(data + p + 6 + n, kTailer, 4) != 0) {
            ++out.counters.badTailers;
            ++out.counters.bytesSkipped;
            out.badTailerAt.push_back(p + 6 + n);
            ++p;
            continue;
        }
        out.frames.emplace_back(data + p, data + p + n + 10);
        out.offsets.push_back(p);
        if (n == 131) {
            ++out.counters.recordsDecoded;
            const uint8_t* q = data + p + 6;
            RealtimeRecord r;
            r.targetState = q[0];
            r.targetRange = static_cast<uint16_t>(Le(q + 1, 2));
            for (int g = 0; g < 16; ++g) {
                r.moving[g] = static_cast<int32_t>(Le(q + 3 + 4 * g, 4));
                r.motionless[g] = static_cast<int32_t>(Le(q + 67 + 4 * g, 4));
            }
            out.records.push_back(r);
        } else {
            ++out.counters.otherLengthFrames;
        }
        p += n + 10;
    }
    out.carry = size - p;
    return out;
}

bool SameRecord(const RealtimeRecord& a, const RealtimeRecord& b)
{
    return a.targetState == b.targetState && a.targetRange == b.targetRange &&
           std::memcmp(a.moving, b.moving, sizeof a.moving) == 0 && std::memcmp(a.motionless, b.motionless, sizeof a.motionless) == 0;
}

Pass Run(const uint8_t* data, size_t size, const uint8_t* cuts, size_t cutCount)
{
    Pass out;
    ReportFrameScanner s;
    s.SetLogBadTailers(false);
    s.SetRecordSink([&](const RealtimeRecord& r) { out.records.push_back(r); });
    s.SetFrameSink([&](const ReportFrameView& f) {
        out.frames.emplace_back(f.data, f.data + f.size);
        out.offsets.push_back(f.streamOffset);
    });
    s.SetBadTailerSink([&](uint64_t at) { out.badTailerAt.push_back(at); });
    size_t pos = 0;
    for (size_t i = 0; pos < size; ++i) {
        // Block sizes from the cut bytes, round robin; 0 feeds an empty block.
        const size_t n = cutCount ? cuts[i % cutCount] : size;
        const size_t take = n < size - pos ? n : size - pos;
        s.Feed(data + pos, take);
        pos += take;
        if (i > size + 16) break;  // only empty blocks left
    }
    if (pos < size) s.Feed(data + pos, size - pos);
    out.counters = s.Counters();
    out.carry = s.CarryOverSize();
    return out;
}

bool SameCounters(const ReportScanCounters& a, const ReportScanCounters& b)
{
    return a.recordsDecoded == b.recordsDecoded && a.otherLengthFrames == b.otherLengthFrames &&
           a.badTailers == b.badTailers && a.bytesSkipped == b.bytesSkipped && a.badLengths == b.badLengths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t cutCount = data[0] % 8;
    if (size < 1 + cutCount) return 0;
    const uint8_t* cuts = data + 1;
    data += 1 + cutCount;
    size -= 1 + cutCount;

    const Pass model = Model(data, size);
    for (const Pass& got : {Run(data, size, nullptr, 0), Run(data, size, cuts, cutCount)}) {
        if (got.records.size() != model.records.size() || got.frames != model.frames || got.offsets != model.offsets ||
            got.badTailerAt != model.badTailerAt || !SameCounters(got.counters, model.counters) || got.carry != model.carry)
            std::abort();
        for (size_t i = 0; i < got.records.size(); ++i)
            if (!SameRecord(got.records[i], model.records[i])) std::abort();
    }
    return 0;
}
