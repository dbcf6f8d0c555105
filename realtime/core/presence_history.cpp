/*
 * Keeps two parallel rings, states and ranges, that share one write position and one fill count. A
 * push overwrites the oldest slot of both, and readers start at that same position, so the order
 * comes out oldest first without moving data.
 */
#include "presence_history.h"

#include <algorithm>
#include <cmath>

double ValidRadarDataFps(double fps, bool* corrected)
{
    // The rounding test rejects rates too small to give one entry: 0.008 x 60 = 0.48 rounds to 0,
    // so 7.0 is used and the capacity becomes 420.
    const bool ok = std::isfinite(fps) && fps > 0 && fps <= kMaxRadarDataFps &&
                    std::llround(fps * 60.0) >= 1;
    if (corrected) *corrected = !ok;
    return ok ? fps : kDefaultRadarDataFps;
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

std::vector<uint8_t> PresenceHistory::Snapshot() const
{
    std::vector<uint8_t> out(m_ring.size());
    for (size_t i = 0; i < m_ring.size(); ++i) out[i] = At(i);
    return out;
}

std::vector<double> PresenceHistory::Ranges() const
{
    std::vector<double> out;
    out.reserve(m_count);
    const size_t n = m_ring.size();
    // Starts past the unfilled part of the view: with 5 slots, 2 pushed and m_next = 2, i runs
    // over 3 and 4 and reads slots 0 and 1.
    for (size_t i = n - m_count; i < n; ++i) out.push_back(m_ranges[(m_next + i) % n]);
    return out;
}
