/*
 * Holds the series in separate arrays that share one record count. Resize allocates them, Clear
 * zeroes them and Append fills one index across all of them. The count is published last, so that
 * a painting thread can read finished rows while one thread appends.
 */
#include "capture_series.h"

#include <algorithm>

bool CCaptureSeries::Resize(int32_t capacity)
{
    capacity = std::clamp(capacity, 0, CAPTURE_MAX_RECORDS);
    if (capacity == m_capacity) return false;
    m_capacity = capacity;
    auto fresh = [capacity] { return capacity > 0 ? std::make_unique<double[]>(static_cast<size_t>(capacity)) : nullptr; };
    // Everything is freed before anything is allocated, so old and new arrays, up to 456 MB each
    // set, never exist together.
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        m_moving[g].reset();
        m_motionless[g].reset();
    }
    m_range.reset();
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        m_moving[g] = fresh();
        m_motionless[g] = fresh();
    }
    m_range = fresh();
    // Rows are not carried over: a count of 80 at a new capacity of 50 becomes 50, over entries of
    // 0.0.
    m_count.store(std::min(m_count.load(), m_capacity));
    return true;
}

void CCaptureSeries::Clear()
{
    m_count.store(0);
    const size_t n = static_cast<size_t>(m_capacity);
    if (n == 0) return;
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        std::fill_n(m_moving[g].get(), n, 0.0);
        std::fill_n(m_motionless[g].get(), n, 0.0);
    }
    std::fill_n(m_range.get(), n, 0.0);
}

bool CCaptureSeries::Append(const CaptureRow& row)
{
    const int32_t count = m_count.load(std::memory_order_relaxed);
    if (count >= m_capacity) return false;
    const size_t i = static_cast<size_t>(count);
    for (int g = 0; g < CAPTURE_GATES; ++g) {
        m_moving[g][i] = row.movingDb[g];
        m_motionless[g][i] = row.motionlessDb[g];
    }
    m_range[i] = row.strongestRangeM;
    // Pairs with the acquire load in Count: a reader that sees the new count also sees the row's
    // values.
    m_count.store(count + 1, std::memory_order_release);
    return true;
}
