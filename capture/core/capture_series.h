// The 33 time series of a capture slice or a loaded file: moving and motionless energy per
// gate in dB and the derived range, C entries each, filled record by record.
#pragma once

#include "capture_row.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The most records the series hold: a day at 20 reports a second, 456 MB.
constexpr int32_t CAPTURE_MAX_RECORDS = 1728000;

class CCaptureSeries {
public:
    // Frees and reallocates every series with capacity entries, all 0.0, when the capacity
    // changes; returns whether it did. Negative capacities count as 0, larger ones than
    // CAPTURE_MAX_RECORDS as that.
    bool Resize(int32_t capacity);
    // Every entry 0.0 and the record count 0.
    void Clear();
    // Stores the row at the record count and counts it; false (nothing stored) when full.
    bool Append(const CaptureRow& row);

    int32_t Capacity() const { return m_capacity; }
    // Written by one thread, read by painting on another.
    int32_t Count() const { return m_count.load(std::memory_order_acquire); }
    bool Full() const { return Count() >= m_capacity; }

    const double* Moving(int gate) const { return m_moving[gate].get(); }
    const double* Motionless(int gate) const { return m_motionless[gate].get(); }
    const double* Range() const { return m_range.get(); }
    // Bytes the series hold.
    uint64_t Bytes() const { return static_cast<uint64_t>(m_capacity) * 33u * sizeof(double); }

private:
    int32_t m_capacity = 0;
    std::atomic<int32_t> m_count{0};
    std::unique_ptr<double[]> m_moving[CAPTURE_GATES];
    std::unique_ptr<double[]> m_motionless[CAPTURE_GATES];
    std::unique_ptr<double[]> m_range;
};
