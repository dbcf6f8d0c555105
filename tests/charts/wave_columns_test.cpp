// Painting by columns: where samples outnumber the plot's columns each column shows the
// extremes of its own samples, however the history got them (appended, shown in place, a
// constant), paint after paint as the history changes.
#include "charts/chart_math.h"
#include "charts/wave_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

// Row of a value as the buffer maps it (no degenerate range here).
int32_t RowOf(double v, double vmin, double vmax, int32_t h)
{
    const double y = h + h * vmin / (vmax - vmin) - v * h / (vmax - vmin);
    return std::clamp(ChartNearestInt(y), 0, h - 1);
}

// Every column of the polyline spans the rows of its samples' extremes; columns inside a
// flat run carry no point and lie on the run's row.
void ExpectColumnsShowExtremesOnce(CWaveBuffer& b, const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom)
{
    const int32_t n = b.GetSamplesPerScreen();
    const int32_t w = plot.Width();
    const int32_t h = plot.Height();
    const int64_t start = n - std::clamp(shift, 0, n);
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(n / zoom), b.GetHistoryLength() - start);
    ASSERT_GT(count, w) << "a case must put several samples into a column";
    CPtrArrayCtrl points;
    double mn = 0;
    double mx = 0;
    ASSERT_TRUE(b.BuildPolyline(plot, vmin, vmax, shift, zoom, points, &mn, &mx));
    struct Drawn {
        int32_t top;
        int32_t bottom;
        int32_t last;  // row the line leaves the column at
    };
    std::map<int32_t, Drawn> drawn;
    for (int k = 0; k < points.GetCount(); ++k) {
        const int32_t x = PointX(points.GetAt(k)) - plot.left;
        const int32_t y = PointY(points.GetAt(k)) - plot.top;
        auto [it, fresh] = drawn.try_emplace(x, Drawn{y, y, y});
        it->second.top = std::min(it->second.top, y);
        it->second.bottom = std::max(it->second.bottom, y);
        it->second.last = y;
    }
    const double ratio = static_cast<double>(count - 1) / (w - 1);
    int64_t from = 0;
    int32_t runRow = -1;
    double allLo = 1e300;
    double allHi = -1e300;
    for (int32_t x = 0; x < w; ++x) {
        const int64_t i = std::clamp<int64_t>(ChartNearestInt64(x * ratio), from, count - 1);
        double lo = 1e300;
        double hi = -1e300;
        for (int64_t j = from; j <= i; ++j) {
            double v = 0;
            ASSERT_TRUE(b.GetHistorySample(start + j, &v));
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        from = i + 1;
        allLo = std::min(allLo, lo);
        allHi = std::max(allHi, hi);
        const int32_t top = RowOf(hi, vmin, vmax, h);
        const int32_t bottom = RowOf(lo, vmin, vmax, h);
        const auto it = drawn.find(x);
        if (it == drawn.end()) {
            EXPECT_EQ(top, bottom) << "column " << x << " has samples of several rows but no point";
            EXPECT_EQ(top, runRow) << "column " << x << " lies off the run it belongs to";
        } else {
            EXPECT_EQ(it->second.top, top) << "column " << x;
            EXPECT_EQ(it->second.bottom, bottom) << "column " << x;
            runRow = it->second.last;
        }
    }
    EXPECT_DOUBLE_EQ(mn, allLo);
    EXPECT_DOUBLE_EQ(mx, allHi);
    EXPECT_LE(points.GetCount(), 2 * w + 1);
}

// A paint, and a repaint of the same history.
void ExpectColumnsShowExtremes(CWaveBuffer& b, const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom)
{
    for (const char* paint : {"first paint", "second paint"}) {
        SCOPED_TRACE(paint);
        ExpectColumnsShowExtremesOnce(b, plot, vmin, vmax, shift, zoom);
    }
}

std::vector<double> Noise(size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0.0, 100.0);
    std::vector<double> v(count);
    for (double& x : v) x = d(rng);
    return v;
}

// A slow swing with some noise: columns of many samples differ from each other and between
// seeds.
std::vector<double> Swing(size_t count, unsigned seed)
{
    std::vector<double> v = Noise(count, seed);
    for (size_t i = 0; i < count; ++i) v[i] = 50.0 + 40.0 * std::sin(i / 3000.0 + seed) + (v[i] - 50.0) / 20.0;
    return v;
}

}  // namespace

TEST(WaveColumns, EachColumnSpansItsSamplesExtremes)
{
    struct Case {
        const char* name;
        int32_t n;
        int32_t width;
        int32_t shift;
        double zoom;
        size_t appended;
        int spike;  // +1: the sample right after the window stands out, -1: the one before it
    };
    const Case cases[] = {
        {"a few samples a column", 1000, 300, 0, 1.0, 2000, 0},
        {"long history", 600000, 1600, 0, 1.0, 1200000, 0},
        {"half filled", 5000, 400, 0, 1.0, 3000, 0},  // the older part reads as 0
        {"shifted and zoomed", 20000, 500, 700, 2.0, 40000, 0},
        {"one column more than samples", 301, 300, 0, 1.0, 602, 0},
        {"many samples a column", 200000, 150, 0, 1.0, 400000, 0},
        {"many samples a column, half filled and shifted", 400000, 120, 5000, 1.0, 300000, 0},
        // No column reaches a sample outside the window, many samples a column or a few.
        {"a peak right after the window", 40000, 100, 3000, 1.0, 80000, +1},
        {"a peak right after the window, a few samples a column", 3000, 1000, 50, 1.0, 6000, +1},
        {"a peak right before the window", 40000, 100, 3000, 1.0, 80000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_DOUBLE, c.n);
        b.SetScreens(1);
        std::vector<double> s = Noise(c.appended, 7);
        if (c.spike != 0) {
            // The history holds the last 2n samples; the window is history [n - shift, 2n - shift).
            const size_t first = s.size() - 2 * static_cast<size_t>(c.n) + static_cast<size_t>(c.n - c.shift);
            s[c.spike > 0 ? first + static_cast<size_t>(c.n) : first - 1] = c.spike > 0 ? 1000.0 : -1000.0;
        }
        // Appended in uneven pieces, painting between them.
        const ChartRect plot{20, 5, 20 + c.width, 205};
        size_t done = 0;
        for (size_t piece = 1; done < s.size(); piece = piece * 3 + 17) {
            const size_t k = std::min(piece, s.size() - done);
            b.Append(s.data() + done, static_cast<int32_t>(k));
            done += k;
            CPtrArrayCtrl scratch;
            b.BuildPolyline(plot, 0, 100, c.shift, c.zoom, scratch, nullptr, nullptr);
        }
        ExpectColumnsShowExtremes(b, plot, 0, 100, c.shift, c.zoom);
    }
}

TEST(WaveColumns, ShownSamplesConstantsAndClearsArePaintedAfresh)
{
    // 200 and 2 000 samples a column.
    for (const ChartRect plot : {ChartRect{0, 0, 200, 100}, ChartRect{0, 0, 20, 100}}) {
        SCOPED_TRACE(plot.Width());
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_DOUBLE, 40000);
        b.SetScreens(1);
        std::vector<double> series = Swing(40000, 1);
        b.ShowSamples(series.data(), 40000);
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
        // The owner rewrote its series and shows it again at the same place.
        std::vector<double> other = Swing(40000, 2);
        std::copy(other.begin(), other.end(), series.begin());
        b.ShowSamples(series.data(), 40000);
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
        // Copied in, then the owner's series is gone; appends go on from the copy.
        b.KeepOwnCopy();
        series.assign(40000, -1.0);
        series.clear();
        series.shrink_to_fit();
        const std::vector<double> more = Swing(15000, 3);
        b.Append(more.data(), 15000);
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
        b.ShowConstant(42.0);
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
        b.Clear();
        b.Append(more.data(), 7000);
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
        b.SetScreens(2);  // a longer history repeats the old one
        ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
    }
}

TEST(WaveColumns, IntegerSamples)
{
    for (const ChartRect plot : {ChartRect{0, 0, 150, 120}, ChartRect{0, 0, 2, 120}}) {
        for (int32_t type : {WAVE_SAMPLE_INT16, WAVE_SAMPLE_INT32}) {
            CWaveBuffer b;
            b.SetFormat(type, 3000);
            const std::vector<double> v = Noise(6000, 9);
            std::vector<int16_t> s16(v.begin(), v.end());
            std::vector<int32_t> s32(v.begin(), v.end());
            if (type == WAVE_SAMPLE_INT16) b.Append(s16.data(), 6000);
            else b.Append(s32.data(), 6000);
            CPtrArrayCtrl points;
            b.BuildPolyline(plot, 0, 100, 0, 1.0, points, nullptr, nullptr);
            if (type == WAVE_SAMPLE_INT32) ExpectColumnsShowExtremes(b, plot, 0, 100, 0, 1.0);
            else EXPECT_GT(points.GetCount(), plot.Width());  // 16-bit rows use their 32-bit product
        }
    }
}
