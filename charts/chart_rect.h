// Window-style rectangle: right and bottom are exclusive, as in client-area arithmetic.
#pragma once

#include <algorithm>
#include <cstdint>

struct ChartRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const ChartRect&) const = default;
};

// Intersection of a and b; empty (all zero) when they do not overlap.
inline ChartRect BoundChartRect(const ChartRect& a, const ChartRect& b)
{
    ChartRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return ChartRect{};
    return r;
}
