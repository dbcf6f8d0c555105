// Screen points of a wave's visible window. Where samples outnumber the plot's columns, each
// column shows the extremes of its samples, taken from the buffer's block summary; where each
// sample has a column of its own, the samples are drawn one by one.
#include "wave_buffer.h"

#include "chart_math.h"
#include "wave_sample_math.h"
#include "device/common/vector_state.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

using namespace wave_detail;

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HX_FOLD_AVX 1
// Four accumulators of four lanes for each extreme: the comparisons of one step never wait on
// those of the step before, and three-operand instructions keep them without copies. A scan
// runs at the memory's speed (SSE2 with one pair ran at half of it). vminpd and vmaxpd keep the
// running value when a sample is NaN, as the scalar comparisons do. Returns the samples folded.
__attribute__((target("avx"))) int64_t FoldDoublesAvx(const double* q, int64_t n, double* lo, double* hi)
{
    __m256d lv[4], uv[4];
    for (int j = 0; j < 4; ++j) {
        lv[j] = _mm256_set1_pd(*lo);
        uv[j] = _mm256_set1_pd(*hi);
    }
    int64_t k = 0;
    for (; k + 16 <= n; k += 16) {
        for (int j = 0; j < 4; ++j) {
            const __m256d a = _mm256_loadu_pd(q + k + 4 * j);
            lv[j] = _mm256_min_pd(a, lv[j]);
            uv[j] = _mm256_max_pd(a, uv[j]);
        }
    }
    const __m256d lm = _mm256_min_pd(_mm256_min_pd(lv[0], lv[1]), _mm256_min_pd(lv[2], lv[3]));
    const __m256d um = _mm256_max_pd(_mm256_max_pd(uv[0], uv[1]), _mm256_max_pd(uv[2], uv[3]));
    double lanes[8];
    _mm256_storeu_pd(lanes, lm);
    _mm256_storeu_pd(lanes + 4, um);
    *lo = std::min({*lo, lanes[0], lanes[1], lanes[2], lanes[3]});
    *hi = std::max({*hi, lanes[4], lanes[5], lanes[6], lanes[7]});
    return k;  // the compiler's vzeroupper on return leaves the caller's SSE code unslowed
}
#endif

// Extremes of n samples at p into *lo and *hi; NaN samples are left out.
template <typename T>
void FoldRun(const uint8_t* p, int64_t n, double* lo, double* hi)
{
    double l = *lo;
    double u = *hi;
    if constexpr (std::is_same_v<T, double>) {
        int64_t k = 0;
#if defined(HX_FOLD_AVX)
        if (n >= 16 && ProcessorHasAvx()) k = FoldDoublesAvx(reinterpret_cast<const double*>(p), n, &l, &u);
#endif
#if defined(__SSE2__)
        // Two lanes of two: minpd and maxpd keep the running value when a sample is NaN.
        __m128d l0 = _mm_set1_pd(l);
        __m128d l1 = l0;
        __m128d u0 = _mm_set1_pd(u);
        __m128d u1 = u0;
        for (; k + 4 <= n; k += 4) {
            const auto* q = reinterpret_cast<const double*>(p + static_cast<size_t>(k) * sizeof(double));
            const __m128d a = _mm_loadu_pd(q);
            const __m128d b = _mm_loadu_pd(q + 2);
            l0 = _mm_min_pd(a, l0);
            l1 = _mm_min_pd(b, l1);
            u0 = _mm_max_pd(a, u0);
            u1 = _mm_max_pd(b, u1);
        }
        double lanes[4];
        _mm_storeu_pd(lanes, _mm_min_pd(l0, l1));
        l = std::min({l, lanes[0], lanes[1]});
        _mm_storeu_pd(lanes + 2, _mm_max_pd(u0, u1));
        u = std::max({u, lanes[2], lanes[3]});
#endif
        for (; k < n; ++k) {
            const double v = LoadSample<double>(p + static_cast<size_t>(k) * sizeof(double));
            l = v < l ? v : l;
            u = v > u ? v : u;
        }
    } else {
        for (int64_t k = 0; k < n; ++k) {
            const auto v = static_cast<double>(LoadSample<T>(p + static_cast<size_t>(k) * sizeof(T)));
            l = v < l ? v : l;
            u = v > u ? v : u;
        }
    }
    *lo = l;
    *hi = u;
}

}  // namespace

template <typename T>
void CWaveBuffer::ScanSamples(const void* context, int64_t first, int64_t count, double* lo, double* hi)
{
    const ShownRun& run = *static_cast<const ShownRun*>(context);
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
    constexpr int kVariant = static_cast<int>(sizeof(T)) * 4 + (kFoldChosen ? 2 : 0) + (kIntProduct ? 1 : 0);
    if (m_memo.valid && m_memo.version == m_version && m_memo.variant == kVariant && m_memo.plot == plot &&
        m_memo.vmin == vmin && m_memo.vmax == vmax && m_memo.shift == shift && m_memo.zoom == zoom) {
        points.Reserve(points.GetCount() + static_cast<int>(m_memo.points.size()));
        for (void* p : m_memo.points) points.Add(p, -1);
        if (minOut) *minOut = m_memo.minimum;
        if (maxOut) *maxOut = m_memo.maximum;
        return;
    }
    const int firstPoint = points.GetCount();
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
        // maximum, entered at the end nearer to the previous column.
        // Right after the history changed wholesale (the capture page shows another part of its
        // series on every drag step) the columns read the samples directly: one pass, as a
        // summary would cost. A second paint of the same history builds the summary, which
        // later appends only extend.
        // Up to about a thousand samples a column a plain scan (at the memory's speed) is cheaper
        // than the summary's blocks and the loose samples around them.
        constexpr int64_t kDirectSpan = 1024;
        const bool direct = win.count / w <= kDirectSpan || (m_summaryStale && m_paintsSinceForget++ == 0);
        if (m_summaryStale && !direct) {
            m_summary.Reset(length);
            m_summaryStale = false;
        }
        if (!direct) m_summary.Update(&ScanSamples<T>, &run);
        const int64_t last = win.count - 1;
        const double ratio = static_cast<double>(last) / (w - 1);
        int64_t from = 0;
        for (int32_t x = 0; x < w; ++x) {
            const int64_t i = std::clamp<int64_t>(ChartNearestInt64(x * ratio), from, last);
            double lo = 1.0 / 0.0;
            double hi = -1.0 / 0.0;
            if (direct) ScanSamples<T>(&run, win.start + from, i + 1 - from, &lo, &hi);
            else m_summary.Extremes(win.start + from, i + 1 - from, &ScanSamples<T>, &run, &lo, &hi);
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
    m_memo.valid = true;
    m_memo.version = m_version;
    m_memo.variant = kVariant;
    m_memo.plot = plot;
    m_memo.vmin = vmin;
    m_memo.vmax = vmax;
    m_memo.shift = shift;
    m_memo.zoom = zoom;
    m_memo.minimum = minimum;
    m_memo.maximum = maximum;
    m_memo.points.clear();
    for (int k = firstPoint; k < points.GetCount(); ++k) m_memo.points.push_back(points.GetAt(k));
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
