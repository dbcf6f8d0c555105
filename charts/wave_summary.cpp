#include "wave_summary.h"

#include <algorithm>
#include <bit>

void CWaveSummary::Reset(int64_t length)
{
    m_length = std::max<int64_t>(length, 0);
    m_end = m_length;  // the oldest sample is absolute sample 0
    m_levels.clear();
    for (int64_t size = kBlock; size <= m_length; size *= 2) {
        Level level;
        level.blockSize = size;
        const size_t ring = static_cast<size_t>(m_length / size + 2);
        level.lo.assign(ring, 0.0);
        level.hi.assign(ring, 0.0);
        m_levels.push_back(std::move(level));
    }
}

void CWaveSummary::Update(ScanFn scan, const void* context)
{
    const int64_t oldest = m_end - m_length;
    for (size_t k = 0; k < m_levels.size(); ++k) {
        Level& level = m_levels[k];
        const int64_t size = level.blockSize;
        const int64_t low = (oldest + size - 1) / size;  // first block wholly in the history
        const int64_t high = m_end / size;               // after the last complete block
        if (level.end < low) level.begin = level.end = low;
        level.begin = std::max(level.begin, low);
        const auto ring = static_cast<int64_t>(level.lo.size());
        for (int64_t b = level.end; b < high; ++b) {
            const auto slot = static_cast<size_t>(b % ring);
            double lo = 1.0 / 0.0;
            double hi = -1.0 / 0.0;
            if (k == 0) {
                scan(context, b * size - oldest, size, &lo, &hi);
            } else {
                const Level& finer = m_levels[k - 1];
                const auto fineRing = static_cast<int64_t>(finer.lo.size());
                for (int64_t c = 2 * b; c < 2 * b + 2; ++c) {
                    const auto s = static_cast<size_t>(c % fineRing);
                    lo = std::min(lo, finer.lo[s]);
                    hi = std::max(hi, finer.hi[s]);
                }
            }
            level.lo[slot] = lo;
            level.hi[slot] = hi;
        }
        level.end = std::max(level.end, high);
    }
}

void CWaveSummary::Extremes(int64_t first, int64_t count, ScanFn scan, const void* context, double* lo, double* hi) const
{
    const int64_t oldest = m_end - m_length;
    int64_t a = first + oldest;
    const int64_t b = a + std::max<int64_t>(count, 0);
    while (a < b) {
        // The largest summarised block that starts here and ends inside the span.
        const Level* use = nullptr;
        if (a % kBlock == 0 && !m_levels.empty()) {
            // Block sizes double: a position that is a multiple of 2^j finest blocks starts a
            // block of each of the levels 0 ... j.
            const auto fine = static_cast<uint64_t>(a / kBlock);
            const int top = static_cast<int>(m_levels.size()) - 1;
            for (int k = fine == 0 ? top : std::min(top, std::countr_zero(fine)); k >= 0; --k) {
                const Level& level = m_levels[static_cast<size_t>(k)];
                if (a + level.blockSize <= b && Valid(level, a / level.blockSize)) {
                    use = &level;
                    break;
                }
            }
        }
        if (use) {
            const auto slot = static_cast<size_t>((a / use->blockSize) % static_cast<int64_t>(use->lo.size()));
            *lo = std::min(*lo, use->lo[slot]);
            *hi = std::max(*hi, use->hi[slot]);
            a += use->blockSize;
            continue;
        }
        // Samples up to the next block boundary (or the span's end) are read one by one.
        const int64_t stop = std::min(b, (a / kBlock + 1) * kBlock);
        scan(context, a - oldest, stop - a, lo, hi);
        a = stop;
    }
}
