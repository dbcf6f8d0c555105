// Arbitrary bytes as a capture file through the capture reader (4096-byte chunks), each report
// decoded into its row and formatted as CSV: no crash, every row sane, and the reader finds
// the records and counters of a one-pass scan of the same bytes. The first byte, when
// nonzero, stops the reading after that many records.
#include "capture/core/capture_csv.h"
#include "capture/core/capture_reader.h"
#include "capture/core/capture_row.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One writer for every input: its buffers are large, and what it formats goes nowhere.
CCaptureCsvWriter* g_csv = nullptr;
const double kTrigger[CAPTURE_GATES] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 30, 30, 30, 30, 30, 1e300};

void Check(bool ok)
{
    if (!ok) std::abort();
}

std::vector<uint8_t> FramesOf(int n, int32_t energy)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; ++i) {
        RealtimeRecord r;
        r.targetState = static_cast<uint8_t>(i % 4);
        r.targetRange = static_cast<uint16_t>(i * 37);
        for (int g = 0; g < kRealtimeGates; ++g) {
            r.moving[g] = static_cast<int32_t>(static_cast<uint32_t>(energy) * static_cast<uint32_t>(g + i) - 5u);
            r.motionless[g] = energy ^ (g * 7919);
        }
        const std::vector<uint8_t> f = BuildReportFrame(EncodeRealtimeRecord(r));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_csv = new CCaptureCsvWriter(std::fopen("/dev/null", "wb"), 7.0);
    g_csv->WriteHeader();
    return 0;
}

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    std::vector<uint8_t> s = {0};
    const std::vector<uint8_t> frames = FramesOf(40, 1000);  // more than one 4096-byte chunk
    s.insert(s.end(), frames.begin(), frames.end());
    seeds->push_back(s);
    std::vector<uint8_t> t = {3};
    const std::vector<uint8_t> big = FramesOf(3, 0x7FFFFFF);
    t.insert(t.end(), big.begin() + 50, big.end());  // starts inside a frame
    seeds->push_back(t);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int stopAfter = data[0];
    ++data;
    --size;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    CCaptureCsvWriter& csv = *g_csv;
    int64_t records = 0;
    CaptureRow row;
    const CaptureReadResult r = ReadCaptureStream(f, [&](const RealtimeRecord& record) {
        DecodeCaptureRow(record, kTrigger, &row);
        for (int g = 0; g < CAPTURE_GATES; ++g) {
            Check(std::isfinite(row.movingDb[g]) && row.movingDb[g] >= 0.0);
            Check(std::isfinite(row.motionlessDb[g]) && row.motionlessDb[g] >= 0.0);
        }
        const double gate = row.strongestRangeM / kNominalGateMetres;
        Check(gate >= 0 && gate < CAPTURE_GATES && std::fabs(gate - std::round(gate)) < 1e-9);
        Check(csv.WriteRow(records, row));
        ++records;
        return stopAfter == 0 || records < stopAfter;
    });
    std::fclose(f);
    Check(csv.Flush());
    Check(r.opened && !r.readError);
    Check(r.counters.recordsDecoded * kRealtimeFrameSize <= size);
    if (stopAfter == 0) {
        const ReportScanResult one = ScanReportStream(data, size);
        Check(static_cast<int64_t>(one.records.size()) == records);
        Check(one.counters.recordsDecoded == r.counters.recordsDecoded);
        Check(one.counters.otherLengthFrames == r.counters.otherLengthFrames);
        Check(one.counters.badTailers == r.counters.badTailers);
        Check(one.counters.bytesSkipped == r.counters.bytesSkipped);
    } else {
        Check(records <= stopAfter);
    }
    return 0;
}
