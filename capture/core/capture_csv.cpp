#include "capture_csv.h"

#include <charconv>
#include <cstring>

namespace {
// One fwrite per block; a row always fits the room after it.
constexpr size_t kBlock = 1 << 20;
constexpr size_t kRoom = kBlock + CCaptureCsvFormatter::kMaxRow;

char* Number(double v, char* at) { return std::to_chars(at, at + 32, v).ptr; }

// The cell of each energy of the shared dB table (nearly all of a capture's), comma first:
// made once, so such a cell costs a copy rather than a conversion.
struct EnergyCell {
    char text[24];
    size_t length;
};

const EnergyCell* EnergyCells()
{
    static const std::unique_ptr<EnergyCell[]> cells = [] {
        auto t = std::make_unique<EnergyCell[]>(kEnergyDbTableSize);
        const double* db = EnergyDbTable();
        for (int32_t e = 0; e < kEnergyDbTableSize; ++e) {
            EnergyCell& cell = t[static_cast<size_t>(e)];
            cell.text[0] = ',';
            cell.length = static_cast<size_t>(std::to_chars(cell.text + 1, cell.text + sizeof cell.text, db[e]).ptr - cell.text);
        }
        return t;
    }();
    return cells.get();
}

// The cells of 16 energies, given their dB values (EnergiesToDb).
char* EnergyCells(const int32_t (&energies)[kRealtimeGates], const double (&db)[kRealtimeGates], char* at)
{
    const EnergyCell* cells = EnergyCells();
    for (int g = 0; g < kRealtimeGates; ++g) {
        const int32_t e = energies[g];
        if (e >= 0 && e < kEnergyDbTableSize) {
            std::memcpy(at, cells[e].text, cells[e].length);
            at += cells[e].length;
        } else {
            *at++ = ',';
            at = Number(db[g], at);
        }
    }
    return at;
}
}  // namespace

char* CCaptureCsvFormatter::Lead(int64_t index, uint8_t state, uint16_t rangeCm, char* at) const
{
    at = std::to_chars(at, at + 24, index).ptr;
    *at++ = ',';
    at = Number(m_fps > 0.0 ? static_cast<double>(index) / m_fps : 0.0, at);
    *at++ = ',';
    at = std::to_chars(at, at + 4, static_cast<int>(state)).ptr;
    *at++ = ',';
    return Number(rangeCm / 100.0, at);
}

size_t CCaptureCsvFormatter::Row(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES],
                                 char* out) const
{
    double movingDb[kRealtimeGates], motionlessDb[kRealtimeGates];
    EnergiesToDb(record.moving, movingDb);
    EnergiesToDb(record.motionless, motionlessDb);
    char* at = Lead(index, record.targetState, record.targetRange, out);
    at = EnergyCells(record.moving, movingDb, at);
    at = EnergyCells(record.motionless, motionlessDb, at);
    *at++ = ',';
    at = Number(StrongestGateRange(movingDb, triggerDb), at);
    *at++ = '\n';
    return static_cast<size_t>(at - out);
}

size_t CCaptureCsvFormatter::Row(int64_t index, const CaptureRow& row, char* out) const
{
    char* at = Lead(index, row.state, row.rangeCm, out);
    for (double v : row.movingDb) {
        *at++ = ',';
        at = Number(v, at);
    }
    for (double v : row.motionlessDb) {
        *at++ = ',';
        at = Number(v, at);
    }
    *at++ = ',';
    at = Number(row.strongestRangeM, at);
    *at++ = '\n';
    return static_cast<size_t>(at - out);
}

CCaptureCsvWriter::CCaptureCsvWriter(std::FILE* out, double fps)
    : m_out(out), m_formatter(fps), m_buffer(std::make_unique_for_overwrite<char[]>(kRoom))
{
}

// The stream must still be open here; call Flush first to learn whether the last write worked.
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
    const std::string h = Header();  // shorter than a row
    std::memcpy(m_buffer.get() + m_used, h.data(), h.size());
    Rowed(h.size());
    return !m_failed;
}

bool CCaptureCsvWriter::WriteRow(int64_t index, const CaptureRow& row)
{
    Rowed(m_formatter.Row(index, row, m_buffer.get() + m_used));
    return !m_failed;
}

bool CCaptureCsvWriter::WriteRow(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES])
{
    Rowed(m_formatter.Row(index, record, triggerDb, m_buffer.get() + m_used));
    return !m_failed;
}

void CCaptureCsvWriter::Rowed(size_t length)
{
    m_used += length;
    if (m_used >= kBlock) WriteBlock();
}

void CCaptureCsvWriter::WriteBlock()
{
    if (m_used > 0 && !m_failed) {
        if (!m_out || std::fwrite(m_buffer.get(), 1, m_used, m_out) != m_used) m_failed = true;
    }
    // Emptied even after a failure, so that further rows still find room in the buffer.
    m_used = 0;
}

bool CCaptureCsvWriter::Flush()
{
    WriteBlock();
    if (m_out && !m_failed && std::fflush(m_out) != 0) m_failed = true;
    return !m_failed;
}
