#include "report_frame_scanner.h"

#include "device/common/dbg_output.h"

#include <cstring>

namespace {

inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint8_t kHeaderFirstByte = static_cast<uint8_t>(kReportHeaderTag & 0xFF);

}  // namespace

size_t ReportFrameScanner::Scan(const uint8_t* bytes, size_t size, uint64_t base, size_t* decoded)
{
    size_t p = 0;
    while (p + kReportFrameOverhead <= size) {
        // Stopping leaves p on an unexamined position, so Feed holds the bytes from there on and
        // Rescan can resume without loss.
        if (m_stop && m_stop->load(std::memory_order_relaxed)) break;
        if (ReadU32(bytes + p) != kReportHeaderTag) {
            // Next candidate p' with p' + 10 <= size, or the first position past them.
            const size_t last = size - kReportFrameOverhead;
            // With 30 bytes and p = 0 the last candidate is 20; if no header byte lies in 1 to 20,
            // next is 21. The final 9 bytes stay held, since a header may begin among them.
            size_t next = last + 1;
            if (p < last) {
                const void* hit = std::memchr(bytes + p + 1, kHeaderFirstByte, last - p);
                if (hit) next = static_cast<size_t>(static_cast<const uint8_t*>(hit) - bytes);
            }
            m_counters.bytesSkipped += next - p;
            p = next;
            continue;
        }
        const size_t n = static_cast<size_t>(bytes[p + 4]) | (static_cast<size_t>(bytes[p + 5]) << 8);
        if (n > kMaxReportPayload) {
            ++m_counters.badLengths;
            ++m_counters.bytesSkipped;
            ++p;
            continue;
        }
        // Waiting here counts nothing, so looking at the same header again with the next block
        // does not distort the counters.
        if (p + n + kReportFrameOverhead > size) break;  // incomplete: wait for more bytes
        // For n = 131 the tailer lies at p + 137 and the next frame starts at p + 141.
        if (ReadU32(bytes + p + 6 + n) == kReportTailerTag) {
            ReportFrameView view{bytes + p, n + kReportFrameOverhead, static_cast<uint16_t>(n), base + p};
            if (n == kRealtimeRecordSize) {
                ++m_counters.recordsDecoded;
                // Counted even without a record sink, so Feed's return value does not depend on
                // who listens.
                ++*decoded;
                if (m_recordSink) {
                    RealtimeRecord rec;
                    DecodeRealtimeRecord(bytes + p + 6, n, &rec);
                    m_recordSink(rec);
                }
            } else {
                ++m_counters.otherLengthFrames;
            }
            if (m_frameSink) m_frameSink(view);
            p += n + kReportFrameOverhead;
        } else {
            ++m_counters.badTailers;
            ++m_counters.bytesSkipped;
            if (m_logBadTailers) DbgOutputA(2, "Tailer TAG Invalid!\r\n");
            if (m_badTailerSink) m_badTailerSink(base + p + 6 + n);
            ++p;
        }
    }
    return p;
}

size_t ReportFrameScanner::Feed(const uint8_t* data, size_t len)
{
    if (!data) len = 0;
    size_t decoded = 0;
    if (m_head == m_buffer.size()) {
        // Nothing held: scan the block where it lies and keep only its unscanned end.
        m_bufferOffset += m_buffer.size();
        m_buffer.clear();
        m_head = 0;
        if (!len) return 0;
        const size_t p = Scan(data, len, m_bufferOffset, &decoded);
        m_bufferOffset += p;
        m_buffer.assign(data + p, data + len);
        return decoded;
    }
    if (len) m_buffer.insert(m_buffer.end(), data, data + len);
    m_head += Scan(m_buffer.data() + m_head, m_buffer.size() - m_head, m_bufferOffset + m_head, &decoded);
    if (m_head > 0 && m_head >= m_buffer.size() - m_head) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_bufferOffset += m_head;
        m_head = 0;
    }
    return decoded;
}

void ReportFrameScanner::Reset()
{
    m_buffer.clear();
    m_head = 0;
    m_bufferOffset = 0;
    m_counters = {};
}

ReportScanResult ScanReportStream(const uint8_t* data, size_t len, bool logBadTailers)
{
    ReportScanResult result;
    ReportFrameScanner scanner;
    scanner.SetLogBadTailers(logBadTailers);
    scanner.SetRecordSink([&](const RealtimeRecord& r) { result.records.push_back(r); });
    scanner.Feed(data, len);
    result.counters = scanner.Counters();
    result.leftover = scanner.CarryOverSize();
    return result;
}
