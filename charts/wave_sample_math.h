// Sample reading and screen arithmetic shared by the wave buffer's read operations.
#pragma once

#include "chart_math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace wave_detail {

template <typename T>
inline T LoadSample(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Row of value v counted from the top of a plot H pixels high, unrounded. The 16-bit path
// hands in the product v x H already formed in 32-bit integer arithmetic.
inline double RowFromProduct(double productVH, double vmin, double vmax, int32_t h)
{
    const double range = vmax - vmin;
    if (range == 0.0 || !std::isfinite(range)) {
        // A degenerate range has no scale: values above it sit at the top, the rest at the bottom.
        return productVH > vmin * h ? 0.0 : static_cast<double>(h - 1);
    }
    return h + h * vmin / range - productVH / range;
}

inline int32_t RowToPixel(double y, int32_t h)
{
    if (std::isnan(y)) return h - 1;  // a NaN sample lies on the bottom edge
    return ChartClamp(ChartNearestInt(y), 0, h - 1);
}

// Visible window onto a history of `length` samples: first history index and sample count.
struct VisibleWindow {
    int64_t start = 0;
    int64_t count = 0;
};

inline VisibleWindow ComputeWindow(int32_t n, int32_t shift, double zoom, int64_t length)
{
    VisibleWindow w;
    if (!(zoom > 0.0) || !std::isfinite(zoom)) zoom = 1.0;
    const int32_t s = ChartClamp(shift, 0, n);
    w.start = static_cast<int64_t>(n) - s;
    const double l = std::trunc(static_cast<double>(n) / zoom);
    int64_t count = l >= 9.0e15 ? static_cast<int64_t>(9.0e15) : static_cast<int64_t>(l);
    // A zoom whose screens were not provided for cannot read past the history's end.
    count = std::min<int64_t>(count, length - w.start);
    w.count = std::max<int64_t>(count, 0);
    return w;
}

}  // namespace wave_detail
