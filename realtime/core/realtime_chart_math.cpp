/*
 * Maps ranges, history entries and sample counts to pixel columns for the charts. The functions
 * keep no state, and an empty plot or unusable scale gives a result that draws nothing or trims
 * everything.
 */
#include "realtime_chart_math.h"

#include <algorithm>
#include <cmath>

int32_t InactiveOverlayLeft(int32_t left, int32_t right, double detectRangeMax, double rangeResolution)
{
    if (right <= left) return right;
    const double axisEnd = 15.0 * rangeResolution;
    // Written as a negated comparison so that a NaN axis is caught too.
    if (!(axisEnd > 0) || !std::isfinite(detectRangeMax) || !std::isfinite(axisEnd)) return right;
    const double fraction = std::clamp(detectRangeMax / axisEnd, 0.0, 1.0);
    // Plot 100 to 400, resolution 0.75, range 6: the axis ends at 11.25, the fraction is 0.533 and
    // the edge lies at 260.
    return left + static_cast<int32_t>(std::lround(fraction * (right - left)));
}

std::vector<std::pair<int32_t, int32_t>> PresenceShadingRuns(const uint8_t* history, size_t capacity, int32_t left,
                                                             int32_t right)
{
    std::vector<std::pair<int32_t, int32_t>> runs;
    if (!history || capacity == 0 || right <= left) return runs;
    const double columnsPerEntry = static_cast<double>(right - left) / static_cast<double>(capacity);
    int32_t start = -1;
    for (int32_t x = left; x < right; ++x) {
        long long i = std::llround((x - left) / columnsPerEntry);
        // Rounding can pass the end: 840 columns over 420 entries give 419.5 for the last column,
        // which rounds to 420.
        i = std::clamp<long long>(i, 0, static_cast<long long>(capacity) - 1);
        const bool present = history[i] != 0;
        if (present && start < 0) start = x;
        if (!present && start >= 0) {
            runs.emplace_back(start, x);
            start = -1;
        }
    }
    if (start >= 0) runs.emplace_back(start, right);
    return runs;
}

int32_t RangeCurveTrimX(int32_t left, int32_t right, size_t count, size_t capacity)
{
    if (capacity == 0) return right;
    const int64_t width = static_cast<int64_t>(right) - left;
    // Plot 0 to 600 with 105 of 420 entries gives 600 - 150 = 450; dividing first would truncate
    // 600 / 420 to 1 and give 495.
    return static_cast<int32_t>(right - width * static_cast<int64_t>(std::min(count, capacity)) / static_cast<int64_t>(capacity));
}
