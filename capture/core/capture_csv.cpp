#include "capture_csv.h"

#include <charconv>
#include <cmath>

namespace {
constexpr size_t kFlushAt = 1 << 16;
}

CCaptureCsvWriter::CCaptureCsvWriter(std::FILE* out, double fps) : m_out(out), m_fps(fps) { m_buffer.reserve(kFlushAt + 1024); }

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
    m_buffer += Header();
    return !m_failed;
}

void CCaptureCsvWriter::Put(double v)
{
    char text[32];
    // Shortest text that reads back as exactly v.
    const auto r = std::to_chars(text, text + sizeof text, v);
    m_buffer.append(text, r.ptr);
}

void CCaptureCsvWriter::Put(int64_t v)
{
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, v);
    m_buffer.append(text, r.ptr);
}

bool CCaptureCsvWriter::WriteRow(int64_t index, const CaptureRow& row)
{
    Put(index);
    Put(',');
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
    if (m_buffer.size() >= kFlushAt) Flush();
    return !m_failed;
}

bool CCaptureCsvWriter::Flush()
{
    if (!m_buffer.empty() && !m_failed) {
        if (!m_out || std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size()) m_failed = true;
    }
    m_buffer.clear();
    if (m_out && !m_failed && std::fflush(m_out) != 0) m_failed = true;
    return !m_failed;
}
