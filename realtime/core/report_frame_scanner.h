// Finds report frames in the module's byte stream, fed block by block as it arrives.
//
//   ReportFrameScanner scanner;
//   scanner.SetRecordSink([&](const RealtimeRecord& r) { ... });   // every N = 131 frame
//   scanner.SetFrameSink([&](const ReportFrameView& f) { ... });   // every well-framed frame
//   while (fetch(block)) scanner.Feed(block.data, block.size);
//   scanner.Counters();                                            // for the page and the CLI
//
// The scan, from the first byte the scanner holds (earlier blocks' leftovers first):
//   - no header TAG at p: p += 1 (the bytes passed over count as skipped);
//   - header with a length N above kMaxReportPayload (512): no frame of the module's is that
//     long, so it is stray bytes or a corrupted length; counted as a bad length and the
//     search goes on at p + 1 (never waiting for N bytes that would hold real frames back);
//   - header with length N but fewer than N + 10 bytes held: stop; the frame waits for the
//     next block (the carry-over);
//   - tailer TAG at p + 6 + N: N = 131 is decoded, any other length is skipped whole
//     without a log line; p += N + 10;
//   - otherwise "Tailer TAG Invalid!\r\n" is logged once for that frame (DbgOutputA level 2,
//     unless SetLogBadTailers(false)) and the search goes on at p + 1: a corrupted length
//     byte then costs that frame alone, as the frames its wrong length covers are found.
// Cost is linear in the bytes fed, whatever they hold: the header search jumps with memchr,
// a waiting frame (at most 522 bytes) is re-examined in constant time, and the carry-over is
// compacted only when the consumed part is at least as long as what is kept.
//
// Not thread-safe: one scanner belongs to one reader. Sinks run inside Feed.
#pragma once

#include "realtime_record.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct ReportScanCounters {
    uint64_t recordsDecoded = 0;  // N = 131 frames with a good tailer
    uint64_t otherLengthFrames = 0;  // good frames of any other length, skipped whole
    uint64_t badTailers = 0;  // header and length found, tailer missing
    // Bytes dropped without being part of a good frame (passed over in the header search,
    // bad headers and bad-tailer frames included). Bytes still held as carry-over are not
    // counted.
    uint64_t bytesSkipped = 0;
    uint64_t badLengths = 0;  // headers whose length exceeds kMaxReportPayload
};

// One good frame as it lies in the stream. data is valid only during the sink call.
struct ReportFrameView {
    const uint8_t* data = nullptr;  // from the header TAG to the end of the tailer
    size_t size = 0;  // payloadLength + 10
    uint16_t payloadLength = 0;
    uint64_t streamOffset = 0;  // offset of the header TAG since the scanner's start/Reset
};

class ReportFrameScanner {
public:
    using RecordSink = std::function<void(const RealtimeRecord&)>;
    using FrameSink = std::function<void(const ReportFrameView&)>;
    // Called for each bad tailer with the stream offset where the tailer was expected.
    using BadTailerSink = std::function<void(uint64_t expectedTailerOffset)>;

    void SetRecordSink(RecordSink sink) { m_recordSink = std::move(sink); }
    void SetFrameSink(FrameSink sink) { m_frameSink = std::move(sink); }
    void SetBadTailerSink(BadTailerSink sink) { m_badTailerSink = std::move(sink); }
    void SetLogBadTailers(bool log) { m_logBadTailers = log; }
    // While *flag is nonzero the scan stops between frames; what is left stays held.
    void SetStopFlag(const std::atomic<int>* flag) { m_stop = flag; }

    // Appends a block and scans everything held. Returns the records decoded by this call.
    size_t Feed(const uint8_t* data, size_t len);
    // Scans what is held again without new bytes (after a stop flag was cleared).
    size_t Rescan() { return Feed(nullptr, 0); }
    // Drops the carry-over and zeroes the counters and the stream offset.
    void Reset();

    const ReportScanCounters& Counters() const { return m_counters; }
    size_t CarryOverSize() const { return m_buffer.size() - m_head; }

private:
    // Scans bytes[0, size) lying at stream offset base; returns the scan position.
    size_t Scan(const uint8_t* bytes, size_t size, uint64_t base, size_t* decoded);

    std::vector<uint8_t> m_buffer;  // carry-over; live bytes are [m_head, size)
    size_t m_head = 0;
    uint64_t m_bufferOffset = 0;  // stream offset of m_buffer[0]
    ReportScanCounters m_counters;
    RecordSink m_recordSink;
    FrameSink m_frameSink;
    BadTailerSink m_badTailerSink;
    bool m_logBadTailers = true;
    const std::atomic<int>* m_stop = nullptr;
};

// Whole-buffer convenience (files, tests): the records and counters of one pass.
struct ReportScanResult {
    std::vector<RealtimeRecord> records;
    ReportScanCounters counters;
    size_t leftover = 0;  // bytes of an incomplete frame (or fewer than 10 bytes) at the end
};
ReportScanResult ScanReportStream(const uint8_t* data, size_t len, bool logBadTailers = false);
