// The report frame scanner fed arbitrary bytes in arbitrary blocks gives exactly what one pass
// over the whole input gives: the same records, frames, counters and carry-over. The first
// bytes choose the block sizes.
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
}

namespace {

struct Pass {
    std::vector<std::vector<uint8_t>> frames;  // every well-framed frame, bytes and offset
    std::vector<uint64_t> offsets;
    std::vector<uint64_t> badTailerAt;
    size_t records = 0;
    ReportScanCounters counters;
    size_t carry = 0;
};

Pass Run(const uint8_t* data, size_t size, const uint8_t* cuts, size_t cutCount)
{
    Pass out;
    ReportFrameScanner s;
    s.SetLogBadTailers(false);
    s.SetRecordSink([&](const RealtimeRecord&) { ++out.records; });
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

    const Pass whole = Run(data, size, nullptr, 0);
    const Pass split = Run(data, size, cuts, cutCount);
    if (whole.records != split.records || whole.frames != split.frames || whole.offsets != split.offsets ||
        whole.badTailerAt != split.badTailerAt || !SameCounters(whole.counters, split.counters) ||
        whole.carry != split.carry)
        std::abort();
    // Every frame handed out lies in the input where its offset says, with a believable length.
    for (size_t i = 0; i < whole.frames.size(); ++i) {
        const auto& f = whole.frames[i];
        if (f.size() > kMaxReportPayload + kReportFrameOverhead || whole.offsets[i] + f.size() > size ||
            std::memcmp(data + whole.offsets[i], f.data(), f.size()) != 0)
            std::abort();
    }
    // What was fed is accounted for: skipped, held, or part of a frame.
    size_t framed = 0;
    for (const auto& f : whole.frames) framed += f.size();
    if (whole.counters.bytesSkipped + whole.carry + framed != size) std::abort();
    if (whole.carry > kMaxReportPayload + kReportFrameOverhead) std::abort();
    return 0;
}
