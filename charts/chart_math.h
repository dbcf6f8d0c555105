// Rounding helpers shared by the chart's screen arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Nearest integer, halves away from zero, kept as a double (no overflow).
inline double ChartNearest(double v) { return std::round(v); }

// Converts a real to int32 without undefined behaviour: NaN gives 0, out-of-range values clamp.
inline int32_t ChartToInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// nearest(v) as int32 (halves away from zero).
inline int32_t ChartNearestInt(double v) { return ChartToInt(std::round(v)); }

// nearest(v) as int64 for sample indices (a zoomed-out window may exceed the int32 range):
// NaN gives 0, out-of-range values clamp.
inline int64_t ChartNearestInt64(double v)
{
    const double r = std::round(v);
    if (std::isnan(r)) return 0;
    if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}
// trunc(v) as int32.
inline int32_t ChartTruncInt(double v) { return ChartToInt(std::trunc(v)); }

inline int32_t ChartClamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Non-negative remainder, so wrap-around indices stay in 0 ... n - 1 for any sign of a.
inline int64_t ChartPositiveMod(int64_t a, int64_t n) { return n <= 0 ? 0 : ((a % n) + n) % n; }
