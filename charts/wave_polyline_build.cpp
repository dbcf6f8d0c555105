// Screen points of a wave's visible window. Where samples outnumber the plot's columns, each
// column shows the extremes of its samples; where each sample has a column of its own, the
// samples are drawn one by one.
#include "wave_buffer.h"

#include "chart_math.h"
#include "wave_sample_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace wave_detail;

namespace {

// Extremes of n samples at p folded into *lo and *hi; NaN samples are left out. Eight running
// extremes that do not depend on each other let the compiler keep them in vector registers, so
// a scan runs near the memory's speed; the select form is the one minpd and maxpd compute.
template <typename T>
void FoldRun(const uint8_t* p, int64_t n, double* lo, double* hi)
{
    constexpr int kLanes = 8;
    double l[kLanes], u[kLanes];
    std::fill(l, l + kLanes, *lo);
    std::fill(u, u + kLanes, *hi);
    int64_t k = 0;
    for (; k + kLanes <= n; k += kLanes) {
        for (int j = 0; j < kLanes; ++j) {
            const auto v = static_cast<double>(LoadSample<T>(p + static_cast<size_t>(k + j) * sizeof(T)));
            l[j] = v < l[j] ? v : l[j];
            u[j] = v > u[j] ? v : u[j];
        }
    }
    for (; k < n; ++k) {
        const auto v = static_cast<double>(LoadSample<T>(p + static_cast<size_t>(k) * sizeof(T)));
        l[0] = v < l[0] ? v : l[0];
        u[0] = v > u[0] ? v : u[0];
    }
    for (int j = 1; j < kLanes; ++j) {
        l[0] = l[j] < l[0] ? l[j] : l[0];
        u[0] = u[j] > u[0] ? u[j] : u[0];
    }
    *lo = l[0];
    *hi = u[0];
}

}  // namespace

template <typename T>
void CWaveBuffer::ScanSamples(const ShownRun& run, int64_t first, int64_t count, double* lo, double* hi)
{
    const int64_t end = first + count;
    // History samples before the shown ones read as 0.
    const int64_t zeroEnd = run.data ? std::min(end, run.first) : end;
    if (first < zeroEnd) {
        *lo = std::min(*lo, 0.0);
        *hi = std::max(*hi, 0.0);
        first = zeroEnd;
    }
    if (first >= end) return;
    const uint8_t* p = run.data + static_cast<size_t>(first - run.first) * run.stride;
    if (run.stride == 0) FoldRun<T>(p, 1, lo, hi);
    else FoldRun<T>(p, end - first, lo, hi);
}

template <typename T, bool kFoldChosen, bool kIntProduct>
void CWaveBuffer::BuildPolylineT(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom,
                                 CPtrArrayCtrl& points, double* minOut, double* maxOut)
{
    CAutoBaseLock guard(m_lock);
    if (m_historyBytes == 0) {
        if (minOut) *minOut = 0.0;
        if (maxOut) *maxOut = 0.0;
        return;
    }
    double minimum = DBL_MAX;
    double maximum = -DBL_MAX;
    const int32_t w = plot.Width();
    const int32_t h = plot.Height();
    const int64_t length = static_cast<int64_t>(m_historyBytes / sizeof(T));
    const VisibleWindow win = ComputeWindow(m_samplesPerScreen, shift, zoom, length);
    auto row = [&](T v) {
        double product;
        if constexpr (kIntProduct) product = static_cast<int32_t>(static_cast<int64_t>(v) * h);
        else product = static_cast<double>(v) * h;
        return RowToPixel(RowFromProduct(product, vmin, vmax, h), h);
    };
    auto fold = [&](T lo, T hi) {
        if constexpr (kFoldChosen) {
            const T chosen = std::fabs(static_cast<double>(hi)) > std::fabs(static_cast<double>(lo)) ? hi : lo;
            minimum = std::min(minimum, static_cast<double>(chosen));
            maximum = std::max(maximum, static_cast<double>(chosen));
        } else {
            minimum = std::min(minimum, static_cast<double>(lo));
            maximum = std::max(maximum, static_cast<double>(hi));
        }
    };
    int32_t px = -1;  // column of a run of equal rows not yet closed by a point
    int32_t py = -1;
    auto add = [&](int32_t x, int32_t y) {
        if (y != py) {
            if (px >= 0) points.Add(PackPoint(plot.left + px, plot.top + py), -1);
            points.Add(PackPoint(plot.left + x, plot.top + y), -1);
            px = -1;
        } else {
            px = x;
        }
        py = y;
    };
    const ShownRun run = Shown();
    if (w > 1 && h > 0 && win.count > w) {
        // More samples than columns: column x spans the samples after the previous column's up
        // to nearest(x * ratio), and shows them as a vertical stroke from their minimum to their
        // maximum, entered at the end nearer to the previous column. Every paint reads the
        // samples shown: a day of them for each of the capture page's charts fits a frame.
        const int64_t last = win.count - 1;
        const double ratio = static_cast<double>(last) / (w - 1);
        int64_t from = 0;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t i = std::clamp<int64_t>(ChartNearestInt64(x * ratio), from, last);
            double lo = 1.0 / 0.0;
            double hi = -1.0 / 0.0;
            ScanSamples<T>(run, win.start + from, i + 1 - from, &lo, &hi);
            from = i + 1;
            if (!(lo <= hi)) {  // nothing but NaN: the bottom edge, as a NaN sample is drawn
                add(x, h - 1);
                continue;
            }
            fold(static_cast<T>(lo), static_cast<T>(hi));
            const int32_t top = row(static_cast<T>(hi));
            const int32_t bottom = row(static_cast<T>(lo));
            if (top == bottom) {
                add(x, top);
                continue;
            }
            const bool downwards = py < 0 || std::abs(py - top) <= std::abs(py - bottom);
            add(x, downwards ? top : bottom);
            add(x, downwards ? bottom : top);  // differs from the first end: always a point
        }
    } else if (w > 0 && h > 0 && win.count > 0) {
        // Each sample has a column of its own (or the column shows the sample of largest
        // magnitude since the previous one, on a plot one column wide).
        const int64_t zeros = run.data ? std::max<int64_t>(run.first - win.start, 0) : win.count;
        const uint8_t* base = run.data ? run.data + static_cast<size_t>(win.start + zeros - run.first) * run.stride : nullptr;
        const size_t stride = run.stride;
        auto at = [base, zeros, stride](int64_t i) {
            return i < zeros ? T(0) : LoadSample<T>(base + static_cast<size_t>(i - zeros) * stride);
        };
        const int64_t last = win.count - 1;
        const double step = last > 0 ? std::max(1.0, static_cast<double>(w - 1) / static_cast<double>(last)) : static_cast<double>(w);
        const double ratio = w > 1 ? static_cast<double>(last) / (w - 1) : 0.0;
        double pos = 0.0;
        int64_t p = 0;
        while (pos < w) {
            const int32_t x = ChartClamp(ChartNearestInt(pos), 0, w - 1);
            const int64_t i = std::clamp<int64_t>(ChartNearestInt64(pos * ratio), 0, last);
            T hi = at(i);
            T lo = hi;
            for (int64_t j = p + 1; j < i; ++j) {
                const T v = at(j);
                if (v > hi) hi = v;
                else if (v < lo) lo = v;
            }
            fold(lo, hi);
            add(x, row(std::fabs(static_cast<double>(hi)) > std::fabs(static_cast<double>(lo)) ? hi : lo));
            p = i;
            pos += step;
        }
    }
    if (px >= 0) points.Add(PackPoint(plot.left + px, plot.top + py), -1);
    if (minOut) *minOut = minimum;
    if (maxOut) *maxOut = maximum;
}

void CWaveBuffer::BuildPolylineInt16(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom,
                                     CPtrArrayCtrl& points, double* minOut, double* maxOut)
{
    BuildPolylineT<int16_t, true, true>(plot, vmin, vmax, shift, zoom, points, minOut, maxOut);
}

void CWaveBuffer::BuildPolylineInt32(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom,
                                     CPtrArrayCtrl& points, double* minOut, double* maxOut)
{
    BuildPolylineT<int32_t, false, false>(plot, vmin, vmax, shift, zoom, points, minOut, maxOut);
}

void CWaveBuffer::BuildPolylineDouble(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom,
                                      CPtrArrayCtrl& points, double* minOut, double* maxOut)
{
    BuildPolylineT<double, false, false>(plot, vmin, vmax, shift, zoom, points, minOut, maxOut);
}

bool CWaveBuffer::BuildPolyline(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom,
                                CPtrArrayCtrl& points, double* minOut, double* maxOut)
{
    switch (GetSampleType()) {
    case WAVE_SAMPLE_INT16: BuildPolylineInt16(plot, vmin, vmax, shift, zoom, points, minOut, maxOut); return true;
    case WAVE_SAMPLE_INT32: BuildPolylineInt32(plot, vmin, vmax, shift, zoom, points, minOut, maxOut); return true;
    case WAVE_SAMPLE_DOUBLE: BuildPolylineDouble(plot, vmin, vmax, shift, zoom, points, minOut, maxOut); return true;
    default: return false;
    }
}

bool CWaveBuffer::SharesColumns(int32_t plotWidth, int32_t shift, double zoom)
{
    CAutoBaseLock guard(m_lock);
    const auto size = static_cast<size_t>(SampleSize(m_sampleType));
    const VisibleWindow win = ComputeWindow(m_samplesPerScreen, shift, zoom, static_cast<int64_t>(m_historyBytes / size));
    return plotWidth > 1 && win.count > plotWidth;
}
