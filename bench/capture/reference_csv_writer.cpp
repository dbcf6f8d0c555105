/*
 * Turns decoded capture rows into CSV text in a memory block and passes it to the caller's stream
 * in large writes. Reals go through a small text cache, while integers are formatted straight into
 * the block. WriteHeader must come before the first WriteRow, and the stream must stay open until
 * the writer is destroyed. The first failed write makes later calls return false.
 */
#include "reference_csv_writer.h"

#include <charconv>
#include <cstring>

namespace reference_csv {
// One fwrite per block; a row (35 numbers of at most 24 characters) always fits the slack.
constexpr size_t kBlock = 1 << 20;
// The full check runs only after a whole row, so a row may start with kBlock - 1 bytes used.
constexpr size_t kSlack = 4096;
}  // namespace reference_csv

using namespace reference_csv;

CReferenceCsvWriter::CReferenceCsvWriter(std::FILE* out, double fps)
    : m_out(out), m_fps(fps), m_buffer(std::make_unique<char[]>(kBlock + kSlack)),
      m_cache(std::make_unique<CachedText[]>(size_t{1} << kCacheBits))
{
}

CReferenceCsvWriter::~CReferenceCsvWriter() { Flush(); }

std::string CReferenceCsvWriter::Header()
{
    std::string h = "index,time_s,state,range_m";
    for (int g = 0; g < CAPTURE_GATES; ++g) h += ",moving_db_" + std::to_string(g);
    for (int g = 0; g < CAPTURE_GATES; ++g) h += ",motionless_db_" + std::to_string(g);
    h += ",strongest_range_m\n";
    return h;
}

bool CReferenceCsvWriter::WriteHeader()
{
    const std::string h = Header();
    std::memcpy(m_buffer.get() + m_used, h.data(), h.size());
    m_used += h.size();
    return !m_failed;
}

void CReferenceCsvWriter::Put(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The top 13 bits of the product pick one of 8192 slots; a colliding value simply replaces the
    // old text.
    CachedText& slot = m_cache[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits))];
    // The length test matters for 0.0, whose bits are all zero and would match an empty slot.
    if (slot.length == 0 || slot.bits != bits) {
        // Shortest text that reads back as exactly v.
        const auto r = std::to_chars(slot.text, slot.text + sizeof slot.text, v);
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(r.ptr - slot.text);
    }
    // A fixed-size copy (the slack holds the overshoot) is cheaper than one of the exact length.
    std::memcpy(m_buffer.get() + m_used, slot.text, sizeof slot.text);
    // Only the real length counts, so the next Put overwrites the surplus bytes.
    m_used += slot.length;
}

void CReferenceCsvWriter::Put(int64_t v)
{
    char* at = m_buffer.get() + m_used;
    m_used += static_cast<size_t>(std::to_chars(at, at + 24, v).ptr - at);
}

bool CReferenceCsvWriter::WriteRow(int64_t index, const CaptureRow& row)
{
    Put(index);
    Put(',');
    // At 7 fps, index 14 gives 2; a rate of zero or less gives 0.
    Put(m_fps > 0.0 ? static_cast<double>(index) / m_fps : 0.0);
    Put(',');
    Put(static_cast<int64_t>(row.state));
    Put(',');
    Put(row.rangeCm / 100.0);
    for (double v : row.movingDb) {
        Put(',');
        Put(v);
    }
    for (double v : row.motionlessDb) {
        Put(',');
        Put(v);
    }
    Put(',');
    Put(row.strongestRangeM);
    Put('\n');
    if (m_used >= kBlock) WriteBlock();
    return !m_failed;
}

void CReferenceCsvWriter::WriteBlock()
{
    if (m_used > 0 && !m_failed) {
        if (!m_out || std::fwrite(m_buffer.get(), 1, m_used, m_out) != m_used) m_failed = true;
    }
    // Reset even after a failure, dropping the rows, so the buffer cannot overrun if the caller
    // continues.
    m_used = 0;
}

bool CReferenceCsvWriter::Flush()
{
    WriteBlock();
    if (m_out && !m_failed && std::fflush(m_out) != 0) m_failed = true;
    return !m_failed;
}
