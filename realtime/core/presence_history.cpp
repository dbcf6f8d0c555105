#include "presence_history.h"

#include <algorithm>
#include <cmath>

double ValidRadarDataFps(double fps, bool* corrected)
{
    const bool ok = std::isfinite(fps) && fps > 0 && fps <= kMaxRadarDataFps &&
                    std::llround(fps * 60.0) >= 1;
    if (corrected) *corrected = !ok;
    return ok ? fps : kNominalReportsPerSecond;
}

size_t PresenceHistoryCapacity(double fps)
{
    return static_cast<size_t>(std::llround(ValidRadarDataFps(fps) * 60.0));
}

PresenceHistory::PresenceHistory(size_t capacity) : m_ring(capacity ? capacity : 1, 0), m_ranges(m_ring.size(), 0.0) {}

void PresenceHistory::Push(uint8_t targetState, double rangeMetres)
{
    m_ring[m_next] = static_cast<uint8_t>(targetState & 0x0F);
    m_ranges[m_next] = rangeMetres;
    m_next = (m_next + 1) % m_ring.size();
    if (m_count < m_ring.size()) ++m_count;
}

void PresenceHistory::Clear()
{
    std::fill(m_ring.begin(), m_ring.end(), 0);
    std::fill(m_ranges.begin(), m_ranges.end(), 0.0);
    m_next = 0;
    m_count = 0;
}

uint8_t PresenceHistory::At(size_t i) const
{
    if (i >= m_ring.size()) return 0;
    return m_ring[(m_next + i) % m_ring.size()];
}

// The ring's entries n - count ... n - 1 of the view, oldest first: at most two contiguous
// pieces (the page takes this under its stream lock for every frame it draws, 39 240 entries
// at 654 frames a second, so no division per entry).
template <class T>
std::vector<T> ViewTail(const std::vector<T>& ring, size_t next, size_t count)
{
    const size_t n = ring.size();
    std::vector<T> out;
    out.reserve(count);
    const size_t first = (next + n - count) % n;  // ring slot of the oldest entry wanted
    const size_t head = std::min(count, n - first);
    out.insert(out.end(), ring.begin() + static_cast<std::ptrdiff_t>(first),
               ring.begin() + static_cast<std::ptrdiff_t>(first + head));
    out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(count - head));
    return out;
}

std::vector<uint8_t> PresenceHistory::Snapshot() const
{
    if (m_ring.empty()) return {};
    return ViewTail(m_ring, m_next, m_ring.size());
}

std::vector<double> PresenceHistory::Ranges() const
{
    if (m_ranges.empty()) return {};
    return ViewTail(m_ranges, m_next, m_count);
}
