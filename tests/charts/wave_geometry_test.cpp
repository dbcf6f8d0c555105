#include "charts/chart_colors.h"
#include "charts/pixel_buffer.h"
#include "charts/wave_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<std::pair<int, int>> Pairs(const CPtrArrayCtrl& list)
{
    std::vector<std::pair<int, int>> out;
    out.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(PointX(list.GetAt(i)), PointY(list.GetAt(i)));
    return out;
}
}  // namespace

TEST(WaveGeometry, ColourFormsSwapTheLowAndThirdByte)
{
    EXPECT_EQ(ColorRefToPixel(0xFF0000FFu), 0xFFFF0000u);  // red
    EXPECT_EQ(ColorRefToArgb(0xFF00FFFFu), 0xFFFFFF00u);  // yellow
    EXPECT_EQ(ColorRefToPixel(0x7F123456u), 0x7F563412u);
    EXPECT_EQ(DefaultWaveColorRef(7) >> 24, 0xFFu);
}

TEST(WaveGeometry, LayoutOfAxesAndPlot)
{
    CWaveAxis axes[4];
    const int thickness[4] = {40, 30, 20, 10};
    for (int i = 0; i < 4; ++i) {
        axes[i].shown = 1;
        axes[i].thickness = thickness[i];
    }
    axes[WAVE_AXIS_LEFT].insets = ChartRect{1, 2, 3, 4};
    // Each shown axis takes its thickness off its own side: 40 and 20 at left and top, 200 - 30 =
    // 170 and 100 - 10 = 90 at right and bottom.
    ChartRect plot = LayoutWaveAxes(axes, 200, 100);
    EXPECT_EQ(plot, (ChartRect{40, 20, 170, 90}));
    // The left strip is {0, 20, 40, 90} before its insets; 1, 2, 3, 4 move the four sides inwards
    // to {1, 22, 37, 86}. The other axes have no insets and fill their strips.
    EXPECT_EQ(axes[WAVE_AXIS_LEFT].area, (ChartRect{1, 22, 37, 86}));
    EXPECT_EQ(axes[WAVE_AXIS_LEFT].coord.area, axes[WAVE_AXIS_LEFT].area);
    EXPECT_EQ(axes[WAVE_AXIS_RIGHT].area, (ChartRect{170, 20, 200, 90}));
    EXPECT_EQ(axes[WAVE_AXIS_TOP].area, (ChartRect{40, 0, 170, 20}));
    EXPECT_EQ(axes[WAVE_AXIS_BOTTOM].area, (ChartRect{40, 90, 170, 100}));

    // A second layout on the same axes must undo what the first stored: the plot grows to the full
    // width and the hidden axis loses its area.
    axes[WAVE_AXIS_RIGHT].shown = 0;
    plot = LayoutWaveAxes(axes, 200, 100);
    EXPECT_EQ(plot.right, 200);
    EXPECT_EQ(axes[WAVE_AXIS_RIGHT].thickness, 0);  // showing it again needs a thickness
    EXPECT_TRUE(axes[WAVE_AXIS_RIGHT].area.IsEmpty());
    // Its labels must not be drawn at the place it had while shown.
    EXPECT_TRUE(axes[WAVE_AXIS_RIGHT].coord.area.IsEmpty());
}

TEST(WaveGeometry, GridCells)
{
    struct Case {
        int pw, ph, rows;
        double cellW, cellH;
    };
    // Cell height is the plot height over the rows, held between 8 and 40: 1000 / 16 = 62.5
    // becomes 40. The width then divides the plot into an even number of columns, so one boundary
    // falls on the centre: 300 / 8 gives 37, made 36.
    const Case cases[] = {
        {320, 160, 16, 10.0, 10.0},
        {300, 100, 16, 300.0 / 36, 8.0},  // clamped to 8, 37 columns made even
        {400, 1000, 16, 400.0 / 10, 40.0},
        {10, 100, 16, 8.0, 8.0},  // narrower than two cells: square cells
    };
    for (const auto& c : cases) {
        double w = 0;
        double h = 0;
        ComputeGridCells(c.pw, c.ph, c.rows, &w, &h);
        EXPECT_DOUBLE_EQ(w, c.cellW) << c.pw << "x" << c.ph;
        EXPECT_DOUBLE_EQ(h, c.cellH) << c.pw << "x" << c.ph;
    }
}

TEST(WaveGeometry, GridLinesAndCentreLines)
{
    const int pw = 40;
    const int ph = 20;
    std::vector<uint32_t> px(pw * ph, 0);
    CWaveGridStyle style;
    style.cellWidth = 10;
    style.cellHeight = 10;
    style.linePixel = 0x00005F20;
    style.centrePixel = 0x00800000;
    DrawWaveGrid(px.data(), pw, ph, pw * 4, style);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * pw + x]; };
    EXPECT_EQ(at(5, 0), 0xFF005F20u);  // horizontal line j = 0
    EXPECT_EQ(at(0, 5), 0xFF005F20u);  // vertical line j = 0
    EXPECT_EQ(at(5, 9), 0xFF800000u);  // centre row 10 - 1 ... 10 + 1
    EXPECT_EQ(at(5, 11), 0xFF800000u);
    EXPECT_EQ(at(19, 5), 0xFF800000u);  // centre column 20 - 1
    EXPECT_EQ(at(5, 5), 0u);  // inside a cell
}

TEST(WaveGeometry, PixelBufferClipping)
{
    std::vector<uint32_t> dst(4 * 3, 0);
    const uint32_t src[] = {1, 2, 3, 4};  // 2 x 2
    // Placed at (3, 2) in a 4 x 3 target, the source has just its first pixel inside, so 11 of the
    // 12 pixels must stay 0.
    DrawBufferOnBuffer(dst.data(), 4, 3, 16, 3, 2, src, 2, 2, 8);
    EXPECT_EQ(dst[2 * 4 + 3], 1u);
    EXPECT_EQ(std::count(dst.begin(), dst.end(), 0u), 11);
    const uint32_t colors[] = {7, 8};
    // The colours go one to a row of the line's thickness: 7 lands on row 2, 8 would land on row
    // 3, below the buffer. The x range -5 to 10 is cut to the buffer's width.
    DrawLineOnBuffer(dst.data(), 4, 3, 16, -5, 2, 10, 2, 2, colors);  // second row falls off
    EXPECT_EQ(dst[2 * 4 + 0], 7u);
    DrawLineOnBuffer(dst.data(), 4, 3, 16, 0, 0, 3, 2, 1, colors);  // slanted: nothing
    EXPECT_EQ(dst[0], 0u);
}

TEST(WaveGeometry, PointFitting)
{
    const ChartRect plot{10, 10, 110, 60};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> in;
        int lineWidth;
        int density;
        int mirror;
        std::vector<std::pair<int, int>> out;
    };
    const Case cases[] = {
        {"outside removed", {{9, 20}, {50, 20}, {110, 20}, {50, 60}}, 1, -1, 0, {{50, 20}}},
        {"thick line kept off the border", {{10, 10}, {109, 59}}, 5, -1, 0, {{13, 13}, {106, 56}}},
        {"mirrored", {{20, 30}, {100, 30}}, 1, -1, 1, {{100, 30}, {20, 30}}},
        {"thinned, last kept", {{12, 30}, {15, 31}, {22, 32}, {25, 33}, {40, 34}, {41, 35}}, 1, 10, 0, {{12, 30}, {22, 32}, {40, 34}, {41, 35}}},
        // Mirrored x runs 108, 105, 98, 95, 80, 79: thinned by the same spacing, not to two points.
        {"thinned on a mirrored chart", {{12, 30}, {15, 31}, {22, 32}, {25, 33}, {40, 34}, {41, 35}}, 1, 10, 1, {{108, 30}, {98, 32}, {80, 34}, {79, 35}}},
    };
    for (const auto& c : cases) {
        CPtrArrayCtrl pts;
        for (auto [x, y] : c.in) pts.Add(PackPoint(x, y), -1);
        FitWavePoints(pts, plot, c.lineWidth, c.density, c.mirror);
        EXPECT_EQ(Pairs(pts), c.out) << c.name;
    }
}

TEST(WaveGeometry, AutoScale)
{
    struct Case {
        double hi, lo, dmin, dmax;
        bool changed;
        double outMin, outMax;
    };
    const Case cases[] = {
        {5.0, 0.0, 0, 100, true, -1.25, 6.25},  // every sample at 5.0; range includes 0
        {5.0, 0.0, -1.25, 6.25, false, -1.25, 6.25},  // already 1.5 x the spread
        {0.0, 0.0, 0, 100, false, 0, 100},  // no spread
        {10.0, -10.0, 0, 1, true, -15, 15},
    };
    for (const auto& c : cases) {
        double mn = c.dmin;
        double mx = c.dmax;
        EXPECT_EQ(FitAutoScale(c.hi, c.lo, &mn, &mx), c.changed);
        EXPECT_DOUBLE_EQ(mn, c.outMin);
        EXPECT_DOUBLE_EQ(mx, c.outMax);
    }
}

// A spread whose 1.5-fold range is not exactly representable settles after one fit.
TEST(WaveGeometry, AutoScaleSettles)
{
    for (double hi : {33.3, 0.1, 7.7, 1e-3, 12345.678}) {
        double mn = 0;
        double mx = 100;
        int changes = 0;
        // Each pass feeds the fitted range back in, as repeated paints do. A range compared too
        // strictly with 1.5 times the spread could differ by rounding and report a change on every
        // paint.
        for (int paint = 0; paint < 10; ++paint) changes += FitAutoScale(hi, 0.0, &mn, &mx) ? 1 : 0;
        EXPECT_EQ(1, changes) << hi;
    }
}

TEST(WaveGeometry, SampleZoomBounds)
{
    const ChartRect plot{0, 0, 64, 50};
    struct Case {
        double zoom;
        bool up;
        bool changes;
        double newZoom;
        int screensExtra;
    };
    // A step multiplies the zoom by 1.25 or 0.8 and is refused beyond the limits. The extra
    // screens are 1 / zoom rounded up: 1 / 0.128 = 7.8 needs 8, and 1 / 0.8 = 1.25 needs 2.
    const Case cases[] = {
        {32.0, true, false, 0, 0},  // 40 > 64 / 2
        {16.0, true, true, 20.0, 1},
        {0.15, false, false, 0, 0},  // 0.12 < 0.125
        {1.0, false, true, 0.8, 2},
        {1.0, true, true, 1.25, 1},
        {0.16, false, true, 0.128, 8},
    };
    for (const auto& c : cases) {
        CSampleZoom z;
        EXPECT_EQ(ComputeSampleZoom(64, 0, c.zoom, plot, 10, c.up, 0, 63, &z), c.changes) << c.zoom;
        // After a refused step the result is not examined; the return value is the whole answer.
        if (!c.changes) continue;
        EXPECT_DOUBLE_EQ(z.zoom, c.newZoom);
        EXPECT_EQ(z.screensExtra, c.screensExtra);
    }
}

TEST(WaveGeometry, SampleZoomKeepsTheSampleUnderTheCursor)
{
    const ChartRect plot{0, 0, 64, 50};  // one pixel per sample at zoom 1
    CSampleZoom z;
    ASSERT_TRUE(ComputeSampleZoom(64, 0, 1.0, plot, 0, true, 0, 63, &z));
    EXPECT_EQ(z.shift, 0);
    EXPECT_DOUBLE_EQ(z.axisMin, 0.0);
    EXPECT_DOUBLE_EQ(z.axisMax, 63.0 / 1.25);
    ASSERT_TRUE(ComputeSampleZoom(64, 0, 1.0, plot, 40, true, 0, 63, &z));
    // sample 40 under the cursor; 40 pixels at 0.8 samples each cover 32 samples: start at 8.
    EXPECT_EQ(z.shift, 56);  // view start N - 56 = 8 (mod N)
    // The axis spans 63 units for 64 samples, so a start at sample 8 reads 8 * 63 / 64 = 7.875,
    // not 8.
    EXPECT_DOUBLE_EQ(z.axisMin, 8.0 * 63 / 64);
}

TEST(WaveGeometry, ValueZoomAndSampleDrag)
{
    double mn = 0;
    double mx = 100;
    ComputeValueZoom(&mn, &mx, ChartRect{0, 0, 10, 100}, 50, true);  // about the value 50
    EXPECT_DOUBLE_EQ(mn, 10.0);
    EXPECT_DOUBLE_EQ(mx, 90.0);
    ComputeValueZoom(&mn, &mx, ChartRect{0, 0, 10, 100}, 50, false);
    EXPECT_DOUBLE_EQ(mn, 0.0);
    EXPECT_DOUBLE_EQ(mx, 100.0);

    EXPECT_EQ(ComputeSampleDrag(20, 64, 1.0, 640), 2);
    EXPECT_EQ(ComputeSampleDrag(-20, 64, 1.0, 640), -2);
    EXPECT_EQ(ComputeSampleDrag(5, 64, 1.0, 640), 0);  // less than one sample
    EXPECT_EQ(ComputeSampleDrag(700, 64, 1.0, 640), 0);  // a whole screen or more
    EXPECT_EQ(ComputeSampleDrag(20, 64, 2.0, 640), 1);
}
