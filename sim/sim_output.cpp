#include "sim_output.h"

#include "module_simulator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hxsim {

namespace {
// Nobody reading for a long time: the line simply loses the oldest bytes.
constexpr size_t kMaxWireBytes = 1 << 20;
}  // namespace

void OutputChannel::Send(const std::vector<uint8_t>& bytes, uint64_t nowMs, uint64_t atMs)
{
    if (atMs <= nowMs && m_scheduled.empty()) {
        PutOnLine(bytes, nowMs);
        return;
    }
    // Keep order among scheduled frames that fall due together.
    auto it = std::upper_bound(m_scheduled.begin(), m_scheduled.end(), atMs,
                               [](uint64_t t, const Scheduled& s) { return t < s.atMs; });
    m_scheduled.insert(it, Scheduled{std::max(atMs, nowMs), bytes});
    Advance(nowMs);
}

void OutputChannel::Advance(uint64_t nowMs)
{
    size_t due = 0;
    while (due < m_scheduled.size() && m_scheduled[due].atMs <= nowMs) ++due;
    for (size_t i = 0; i < due; ++i) PutOnLine(m_scheduled[i].bytes, m_scheduled[i].atMs);
    m_scheduled.erase(m_scheduled.begin(), m_scheduled.begin() + static_cast<std::ptrdiff_t>(due));
}

void OutputChannel::PutOnLine(const std::vector<uint8_t>& bytes, uint64_t atMs)
{
    const double byteUs = m_baud > 0 ? 10.0e6 / m_baud : 0.0;
    double t = std::max(m_lineFreeUs, static_cast<double>(atMs) * 1000.0);
    for (uint8_t b : bytes) {
        if (m_rng.Chance(m_faults.dropByteRate)) continue;
        if (m_rng.Chance(m_faults.corruptByteRate)) b ^= static_cast<uint8_t>(1u << (m_rng.Next() % 8));
        t += byteUs;
        m_wire.push_back(b);
        m_readyUs.push_back(t);
    }
    m_lineFreeUs = t;
    while (m_wire.size() > kMaxWireBytes) {
        m_wire.pop_front();
        m_readyUs.pop_front();
    }
}

size_t OutputChannel::Read(uint8_t* out, size_t capacity, uint64_t nowMs)
{
    const double nowUs = static_cast<double>(nowMs) * 1000.0;
    size_t n = 0;
    while (n < capacity && !m_wire.empty() && (m_baud <= 0 || m_readyUs.front() <= nowUs)) {
        out[n++] = m_wire.front();
        m_wire.pop_front();
        m_readyUs.pop_front();
    }
    return n;
}

uint64_t OutputChannel::NextDueMs(uint64_t nowMs) const
{
    uint64_t due = std::numeric_limits<uint64_t>::max();
    if (!m_scheduled.empty()) due = std::max(m_scheduled.front().atMs, nowMs);
    if (!m_wire.empty()) {
        const uint64_t ready = m_baud > 0 ? static_cast<uint64_t>(std::ceil(m_readyUs.front() / 1000.0)) : nowMs;
        due = std::min(due, std::max(ready, nowMs));
    }
    return due;
}

}  // namespace hxsim
