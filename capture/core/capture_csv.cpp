#include "capture_csv.h"

#include "capture_csv_number.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
// One fwrite per block; a row always fits the slack.
constexpr size_t kBlock = 1 << 20;
constexpr size_t kSlack = CCaptureCsvFormatter::kMaxRow + 64;
constexpr size_t kDirect = 64 * 1024;

// The cell of each energy below 2^16 (nearly all of a capture's), comma first: made once, then
// shared read-only by every formatter, so a cell costs a copy, no conversion and no hashing.
struct alignas(32) EnergyCellText {
    char text[23];
    uint8_t length;
    double db;  // beside its text: the strongest gate's search reads the same line
};
static_assert(sizeof(EnergyCellText) == 32);

const EnergyCellText* EnergyCells()
{
    static const std::unique_ptr<EnergyCellText[]> cells = [] {
        auto t = std::make_unique<EnergyCellText[]>(kEnergyDbTableSize);
        const double* db = EnergyDbTable();
        for (int32_t e = 0; e < kEnergyDbTableSize; ++e) {
            char text[32];
            const size_t n = FormatShortestDouble(db[e], text);  // at most 18 characters below 49 dB
            EnergyCellText& cell = t[static_cast<size_t>(e)];
            cell.text[0] = ',';
            std::memcpy(cell.text + 1, text, n);
            cell.length = static_cast<uint8_t>(n + 1);
            cell.db = db[e];
        }
        return t;
    }();
    return cells.get();
}
}  // namespace

CCaptureCsvFormatter::CCaptureCsvFormatter(double fps)
    : m_fps(fps), m_cache(std::make_unique<CachedText[]>(size_t{1} << kCacheBits))
{
}

char* CCaptureCsvFormatter::Cached(double v, char* at)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    CachedText& slot = m_cache[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kCacheBits))];
    if (slot.length == 0 || slot.bits != bits) {
        slot.bits = bits;
        slot.length = static_cast<uint8_t>(FormatShortestDouble(v, slot.text));
    }
    // A fixed-size copy (the row's room holds the overshoot) is cheaper than one of the exact length.
    std::memcpy(at, slot.text, sizeof slot.text);
    return at + slot.length;
}

char* CCaptureCsvFormatter::Lead(int64_t index, uint8_t state, uint16_t rangeCm, char* at)
{
    at = std::to_chars(at, at + 24, index).ptr;
    *at++ = ',';
    // Every row has a time of its own: formatted directly, never cached.
    at += FormatShortestDouble(m_fps > 0.0 ? static_cast<double>(index) / m_fps : 0.0, at);
    *at++ = ',';
    at = std::to_chars(at, at + 4, static_cast<int>(state)).ptr;
    *at++ = ',';
    return Cached(rangeCm / 100.0, at);
}

size_t CCaptureCsvFormatter::Row(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES],
                                 char* out)
{
    const EnergyCellText* cells = EnergyCells();
    // The logarithms first, in a loop of their own: independent of each other, they overlap,
    // where one between two cells' formatting would stall the row each time.
    // EnergyToDb(table, e) with the cell's own copy of the value, on the line its text is read from.
    const auto dbOf = [cells](int32_t e) { return e >= 0 && e < kEnergyDbTableSize ? cells[e].db : EnergyToDb(e); };
    double movingDb[CAPTURE_GATES], motionlessDb[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        movingDb[g] = dbOf(record.moving[g]);
        motionlessDb[g] = dbOf(record.motionless[g]);
    }
    const auto put = [&](int32_t energy, double db, char* at) {
        if (energy >= 0 && energy < kEnergyDbTableSize) {
            const EnergyCellText& cell = cells[energy];
            std::memcpy(at, cell.text, sizeof cell.text + 1);  // the length byte lands in the room
            return at + cell.length;
        }
        *at++ = ',';
        return at + FormatShortestDouble(db, at);
    };
    char* at = Lead(index, record.targetState, record.targetRange, out);
    for (int g = 0; g < CAPTURE_GATES; ++g) at = put(record.moving[g], movingDb[g], at);
    for (int g = 0; g < CAPTURE_GATES; ++g) at = put(record.motionless[g], motionlessDb[g], at);
    *at++ = ',';
    at = Cached(StrongestGateRange(movingDb, triggerDb), at);
    *at++ = '\n';
    return static_cast<size_t>(at - out);
}

size_t CCaptureCsvFormatter::Row(int64_t index, const CaptureRow& row, char* out)
{
    char* at = Lead(index, row.state, row.rangeCm, out);
    for (double v : row.movingDb) {
        *at++ = ',';
        at = Cached(v, at);
    }
    for (double v : row.motionlessDb) {
        *at++ = ',';
        at = Cached(v, at);
    }
    *at++ = ',';
    at = Cached(row.strongestRangeM, at);
    *at++ = '\n';
    return static_cast<size_t>(at - out);
}

CCaptureCsvWriter::CCaptureCsvWriter(std::FILE* out, double fps)
    : m_out(out), m_formatter(fps), m_buffer(std::make_unique<char[]>(kBlock + kSlack))
{
}

CCaptureCsvWriter::~CCaptureCsvWriter() { Flush(); }

std::string CCaptureCsvWriter::Header()
{
    std::string h = "index,time_s,state,range_m";
    for (int g = 0; g < CAPTURE_GATES; ++g) h += ",moving_db_" + std::to_string(g);
    for (int g = 0; g < CAPTURE_GATES; ++g) h += ",motionless_db_" + std::to_string(g);
    h += ",strongest_range_m\n";
    return h;
}

bool CCaptureCsvWriter::WriteHeader()
{
    const std::string h = Header();
    return WriteText(h.data(), h.size());
}

bool CCaptureCsvWriter::WriteRow(int64_t index, const CaptureRow& row)
{
    m_used += m_formatter.Row(index, row, m_buffer.get() + m_used);
    if (m_used >= kBlock) WriteBlock();
    return !m_failed;
}

bool CCaptureCsvWriter::WriteRow(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES])
{
    m_used += m_formatter.Row(index, record, triggerDb, m_buffer.get() + m_used);
    if (m_used >= kBlock) WriteBlock();
    return !m_failed;
}

bool CCaptureCsvWriter::WriteText(const char* text, size_t len)
{
    if (len >= kDirect) {
        // A large text (a thread's part of a batch) goes out as it is, after what is buffered.
        WriteBlock();
        if (!m_failed && (!m_out || std::fwrite(text, 1, len, m_out) != len)) m_failed = true;
        return !m_failed;
    }
    while (len > 0) {
        const size_t n = std::min(len, kBlock + kSlack - m_used);
        std::memcpy(m_buffer.get() + m_used, text, n);
        m_used += n;
        text += n;
        len -= n;
        if (m_used >= kBlock) WriteBlock();
    }
    return !m_failed;
}

void CCaptureCsvWriter::WriteBlock()
{
    if (m_used > 0 && !m_failed) {
        if (!m_out || std::fwrite(m_buffer.get(), 1, m_used, m_out) != m_used) m_failed = true;
    }
    m_used = 0;
}

bool CCaptureCsvWriter::Flush()
{
    WriteBlock();
    if (m_out && !m_failed && std::fflush(m_out) != 0) m_failed = true;
    return !m_failed;
}
