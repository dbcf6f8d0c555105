/*
 * Turns client size, data extremes and mouse steps into rectangles, ranges and shifts, without
 * keeping any state between calls. LayoutWaveAxes comes first: the plot rectangle it returns gives
 * the size for the grid and the frame for point fitting and both zooms. Results go back through
 * arguments or return values, and only DrawWaveGrid touches pixels. Where a zoom or fit refuses
 * its input, the caller's values stay as they were.
 */
#include "wave_geometry.h"

#include "chart_colors.h"
#include "chart_math.h"
#include "pixel_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

ChartRect LayoutWaveAxes(CWaveAxis axes[4], int32_t cw, int32_t ch)
{
    // Hidden axes lose their thickness before any rectangle is formed, because each rectangle
    // depends on its neighbours' thicknesses. The value is overwritten in the axis itself, so
    // showing it again needs a new thickness.
    for (int i = 0; i < 4; ++i) {
        if (!axes[i].shown) {
            axes[i].thickness = 0;
            axes[i].area = ChartRect{};
        }
    }
    const int32_t lw = axes[WAVE_AXIS_LEFT].thickness;
    const int32_t rw = axes[WAVE_AXIS_RIGHT].thickness;
    const int32_t th = axes[WAVE_AXIS_TOP].thickness;
    const int32_t bh = axes[WAVE_AXIS_BOTTOM].thickness;
    const ChartRect raw[4] = {
        {0, th, lw, ch - bh},
        {cw - rw, th, cw, ch - bh},
        {lw, 0, cw - rw, th},
        {lw, ch - bh, cw - rw, ch},
    };
    for (int i = 0; i < 4; ++i) {
        if (!axes[i].shown) {
            // A hidden axis keeps no area of its own: labels drawn for it land nowhere.
            axes[i].coord.area = ChartRect{};
            continue;
        }
        const ChartRect& in = axes[i].insets;
        axes[i].area = ChartRect{raw[i].left + in.left, raw[i].top + in.top, raw[i].right - in.right, raw[i].bottom - in.bottom};
        axes[i].coord.area = axes[i].area;
    }
    return ChartRect{lw, th, cw - rw, ch - bh};
}

void ComputeGridCells(int32_t pw, int32_t ph, int32_t rows, double* cellWidth, double* cellHeight)
{
    double h = rows > 0 ? static_cast<double>(ph) / rows : 40.0;
    h = std::clamp(h, 8.0, 40.0);
    // Clearing the lowest bit makes the count even, so a grid line falls at the middle. With pw
    // 750 and h 30, 25 columns become 24, each 31.25 wide.
    const int32_t columns = ChartTruncInt(pw / h) & ~1;
    *cellHeight = h;
    *cellWidth = columns > 0 ? static_cast<double>(pw) / columns : h;
}

void DrawWaveGrid(uint32_t* pixels, int32_t pw, int32_t ph, int32_t stride, const CWaveGridStyle& style)
{
    // The negated comparisons also reject NaN cell sizes, which a plain <= 0 test would let
    // through to the divisions.
    if (!pixels || pw <= 0 || ph <= 0 || !(style.cellWidth > 0.0) || !(style.cellHeight > 0.0)) return;
    const std::vector<uint32_t> line(static_cast<size_t>(std::max(style.lineWidth, 0)), OpaquePixel(style.linePixel));
    const std::vector<uint32_t> centre(static_cast<size_t>(std::max(style.centreWidth, 0)), OpaquePixel(style.centrePixel));
    const int32_t c = ChartTruncInt(pw / style.cellWidth);
    // Half of what whole cells leave over goes before the first line: 100 pixels with cells of 30
    // leave 10, so lines stand at 5, 35, 65 and 95.
    const int32_t mx = ChartTruncInt((pw - ChartTruncInt(c * style.cellWidth)) / 2.0);
    const int32_t r = ChartTruncInt(ph / style.cellHeight);
    const int32_t my = ChartTruncInt((ph - ChartTruncInt(r * style.cellHeight)) / 2.0);
    for (int32_t j = 0; j <= r; ++j) {
        const int32_t y = ChartTruncInt(j * style.cellHeight + my);
        DrawLineOnBuffer(pixels, pw, ph, stride, 0, y, pw - 1, y, style.lineWidth, line.data());
    }
    const int32_t cy = ph / 2 - style.centreWidth / 2;
    DrawLineOnBuffer(pixels, pw, ph, stride, 0, cy, pw - 1, cy, style.centreWidth, centre.data());
    for (int32_t j = 0; j <= c; ++j) {
        const int32_t x = ChartTruncInt(j * style.cellWidth + mx);
        DrawLineOnBuffer(pixels, pw, ph, stride, x, 0, x, ph - 1, style.lineWidth, line.data());
    }
    const int32_t cx = pw / 2 - style.centreWidth / 2;
    DrawLineOnBuffer(pixels, pw, ph, stride, cx, 0, cx, ph - 1, style.centreWidth, centre.data());
}

void FitWavePoints(CPtrArrayCtrl& points, const ChartRect& plot, int32_t lineWidth, int32_t density, int32_t mirror)
{
    const int32_t spacing = density > 0 ? plot.Width() / density : 0;
    const int32_t h = lineWidth / 2;
    std::vector<void*> kept;
    kept.reserve(static_cast<size_t>(points.GetCount()));
    for (int i = 0; i < points.GetCount(); ++i) {
        const void* p = points.GetAt(i);
        int32_t x = PointX(p);
        int32_t y = PointY(p);
        if (x < plot.left || x >= plot.right || y < plot.top || y >= plot.bottom) continue;
        if (mirror) x = plot.left + plot.right - x;
        if (x - h - 1 < plot.left) x = plot.left + h + 1;
        else if (x + h + 2 >= plot.right) x = plot.right - h - 2;
        if (y - h - 1 < plot.top) y = plot.top + h + 1;
        else if (y + h + 2 >= plot.bottom) y = plot.bottom - h - 2;
        kept.push_back(PackPoint(x, y));
    }
    points.RemoveAll();
    points.Reserve(static_cast<int>(kept.size()));
    int32_t remembered = 0;
    // Distances count from the last kept point, and both end points stay regardless. With spacing
    // 6, x values 10, 13, 17, 19 keep 10, 17 and 19.
    for (size_t i = 0; i < kept.size(); ++i) {
        const int32_t x = PointX(kept[i]);
        const bool first = i == 0;
        const bool last = i + 1 == kept.size();
        if (density > 0 && !first && !last) {
            // Distance either way: on a mirrored chart x falls from point to point.
            if (std::llabs(static_cast<int64_t>(x) - static_cast<int64_t>(remembered)) < spacing) continue;
        }
        if (first || density > 0) remembered = x;
        points.Add(kept[i], -1);
    }
}

bool FitAutoScale(double hi, double lo, double* displayMin, double* displayMax)
{
    const double e = std::fabs(hi - lo);
    if (!(e > 1e-16) || !std::isfinite(e)) return false;
    // The new range's width is computed as (c + 0.75e) - (c - 0.75e), which is not always
    // 1.5e in floating point: compare with a tolerance, or the fit never settles and repaints
    // without end.
    const double width = *displayMax - *displayMin;
    if (std::fabs(1.5 * e - width) <= 1e-9 * std::max(1.5 * e, std::fabs(width))) return false;
    // The data fills two thirds of the new range: extremes 100 and -20 give centre 40 and a range
    // of -50 to 130.
    const double centre = (hi + lo) / 2.0;
    *displayMin = centre - 0.75 * e;
    *displayMax = centre + 0.75 * e;
    return true;
}

bool ComputeSampleZoom(int32_t n, int32_t shift, double zoom, const ChartRect& plot, int32_t cursorX, bool wheelUp, double xMin,
                       double xMax, CSampleZoom* out)
{
    const int32_t pw = plot.Width();
    if (n <= 0 || pw <= 1 || !(zoom > 0.0)) return false;
    const double spp = static_cast<double>(n - 1) / (pw - 1) / zoom;
    const int32_t cx = cursorX - plot.left;
    const int64_t h = ChartPositiveMod(static_cast<int64_t>(ChartTruncInt(ChartNearest(cx * spp + (n - shift)))) + n, n);
    const double g = wheelUp ? 1.25 : 0.8;
    const double z = g * zoom;
    // Every refusal happens before out is written. At the upper limit, n / 2, two samples remain
    // visible.
    if (z < 0.125 || z > n * 0.5) return false;
    out->zoom = z;
    out->screensExtra = ChartTruncInt(std::ceil(1.0 / z));
    // The new offset keeps sample h under the cursor. With n and pw 1000, zoom 1, shift 0 and cx
    // 500, h is 500; wheeling up gives o = 0.8 * 500 - 500 = -100 and shift 900.
    const int64_t o = ChartTruncInt(ChartNearest(spp / g * cx - static_cast<double>(h)));
    out->shift = static_cast<int32_t>(ChartPositiveMod(o + n, n));
    // The unwrapped offset places the axis, so xMin and xMax must be the range at zoom 1. In that
    // example 0 to 1000 becomes 100 to 900.
    out->axisMin = xMin - static_cast<double>(o) * std::fabs(xMax - xMin) / n;
    out->axisMax = out->axisMin + (xMax - xMin) / z;
    return true;
}

void ComputeValueZoom(double* displayMin, double* displayMax, const ChartRect& plot, int32_t cursorY, bool wheelUp)
{
    const int32_t ph = plot.Height();
    if (ph <= 0) return;
    const double mn = *displayMin;
    const double mx = *displayMax;
    // Rows grow downwards, so the top row is mx. For 0 to 100 over 200 rows, row 50 is 75;
    // wheeling up gives 15 to 95, where row 50 still reads 75.
    const double v = (mn - mx) / ph * (cursorY - plot.top) + mx;
    if (wheelUp) {
        *displayMax = v + (mx - v) / 1.25;
        *displayMin = v - (v - mn) / 1.25;
    } else {
        *displayMax = v + (mx - v) * 1.25;
        *displayMin = v - (v - mn) * 1.25;
    }
}

int32_t ComputeSampleDrag(int32_t dx, int32_t n, double zoom, int32_t clientWidth)
{
    if (clientWidth <= 0 || !(zoom > 0.0)) return 0;
    const double visible = static_cast<double>(n) / zoom;
    const int32_t k = ChartTruncInt(dx * visible / clientWidth);
    const int32_t limit = ChartTruncInt(visible);
    // Drags under one sample, or of a whole visible window and more, are dropped rather than
    // clamped. Widening before abs keeps the smallest int32 from overflowing.
    if (k == 0 || std::abs(static_cast<int64_t>(k)) >= limit) return 0;
    return k;
}
