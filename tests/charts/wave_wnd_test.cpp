/*
 * Drives a chart widget through its public fields, synthetic mouse and wheel events and direct
 * calls, then checks its numbers, its texts and the pixels of its bitmaps. Most tests build a
 * small chart whose size, value range and sample count make one pixel a round number of values or
 * samples, and fill it with flat waves, so expected rows and columns can be worked out by hand.
 * ComposeWindowImage draws at once and clears the plot's dirty mark, which lets a test look at one
 * change at a time; the tests of real repaints show the widget and run the event loop instead. A
 * recording listener stands in for the chart's owner.
 */
#include "imaging/bitmap.h"
#include "charts/chart_colors.h"
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Equal samples make a flat curve whose row follows from the value: 50 in a range of 0 ... 100 on
// 120 rows lies on row 60. Callers mostly pass twice the samples per screen, which fills two
// screens.
void Fill(CWaveWnd& w, int wave, double value, int count)
{
    std::vector<double> s(static_cast<size_t>(count), value);
    w.WaveBuffer(wave).Append(s.data(), count);
}

// A chart the way the pages set one up: double samples, value range, N samples per screen.
void SetUpChart(CWaveWnd& w, int width, int height, int waves, int n, double vmin, double vmax)
{
    w.resize(width, height);
    // Without the grid, a pixel count sees the curve and the background alone.
    w.m_gridShown = 0;
    w.SetWaveCount(waves);
    w.UseDoubleSamples();
    w.SetValueRange(vmin, vmax);
    w.SetSampleCount(n);
    w.InitWindow();
}

// The delta goes in as a vertical angle, 120 being one notch of a usual wheel; the pixel delta
// stays empty. sendEvent returns after the widget has handled the event, so callers can check the
// result at once.
void SendWheel(CWaveWnd& w, QPoint pos, int delta, Qt::KeyboardModifiers mods)
{
    QWheelEvent ev(pos, w.mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &ev);
}

void SendMouse(CWaveWnd& w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // Qt reports no causing button for a move; the buttons held down go in separately. For a
    // release they are those still held afterwards, hence NoButton from the callers.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

// Records what the chart passes to its owner and, through dropPoints and drawWaveResult, steers
// how the chart goes on with a wave. The counters are not reset between compositions, so a test
// compares them with running totals.
struct CountingListener : IWaveWndDrawListener, IWaveWndTooltipListener {
    int backgrounds = 0;
    int overlays = 0;
    int waveCalls = 0;
    uint64_t lastContext = 0;
    int32_t drawWaveResult = 0;
    bool dropPoints = false;
    int tooltipWave = -1;
    int tooltipSample = -1;
    QPoint tooltipCursor;

    void OnDrawBackground(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect&, uint64_t ctx) override
    {
        ++backgrounds;
        lastContext = ctx;
    }
    int32_t OnDrawWave(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect&, int32_t, CPtrArrayCtrl* pts,
                       int32_t, uint32_t, int32_t, uint64_t ctx) override
    {
        ++waveCalls;
        lastContext = ctx;
        // The chart draws from this same array after the call, so emptying it leaves no curve.
        if (dropPoints) pts->RemoveAll();
        // 0 lets the chart draw the wave; the tests use 1 to say that the listener has done so.
        return drawWaveResult;
    }
    void OnDrawOverlay(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect&, uint64_t ctx) override
    {
        ++overlays;
        lastContext = ctx;
    }
    QString GetTooltipText(int32_t wave, int32_t sample, int32_t, int32_t, double value, double, double, QPoint cursor,
                           const ChartRect&, uint64_t) override
    {
        tooltipWave = wave;
        tooltipSample = sample;
        tooltipCursor = cursor;
        return QString::asprintf("g%d v%.1f", sample, value);
    }
};

// Sets the alpha byte on both sides before comparing, so 0x00FFFF00 and 0xFFFFFF00 count as the
// same yellow. The bounds of a QRect are inclusive, and the rectangle has to lie inside the image.
int CountPixels(const QImage& img, const QRect& r, QRgb colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((img.pixel(x, y) | 0xFF000000u) == (colour | 0xFF000000u)) ++n;
    return n;
}

}  // namespace

TEST(WaveWnd, EmptyClientAreaCreatesNoBitmaps)
{
    // One side of zero is enough to make the area empty, so both are tried. Painting must then
    // cope with null images.
    for (QSize size : {QSize(0, 50), QSize(50, 0)}) {
        CWaveWnd w;
        w.resize(size);
        w.InitWindow();
        EXPECT_TRUE(w.WindowImage().isNull());
        EXPECT_TRUE(w.PlotImage().isNull());
        w.grab();  // paints without bitmaps
    }
}

TEST(WaveWnd, AutoScaleFitsFlatDataAroundZero)
{
    CWaveWnd w;
    SetUpChart(w, 200, 100, 2, 16, 0, 100);
    w.m_autoScale = 1;
    Fill(w, 0, 5.0, 32);
    Fill(w, 1, 5.0, 32);
    w.ComposeWindowImage();
    // Both waves are flat at 5. The expected numbers are the range 0 ... 5 with a quarter of its
    // height, 1.25, added at either end, and both value axes take them over.
    EXPECT_DOUBLE_EQ(w.m_displayMin, -1.25);
    EXPECT_DOUBLE_EQ(w.m_displayMax, 6.25);
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
        EXPECT_DOUBLE_EQ(w.m_axes[side].coord.minimum, -1.25);
        EXPECT_DOUBLE_EQ(w.m_axes[side].coord.maximum, 6.25);
    }
    w.m_axes[WAVE_AXIS_LEFT].coord.minimum = 0;  // unchanged range: axes are left alone
    w.ComposeWindowImage();
    EXPECT_DOUBLE_EQ(w.m_displayMin, -1.25);
    EXPECT_DOUBLE_EQ(w.m_axes[WAVE_AXIS_LEFT].coord.minimum, 0);
}

TEST(WaveWnd, SampleCountAndXRange)
{
    CWaveWnd w;
    SetUpChart(w, 200, 100, 1, 16, 0, 100);
    // A count of 0 is raised to 1. The x range runs from 0 to N - 1 while it follows N, so here it
    // shrinks to 0 ... 0.
    w.SetSampleCount(0);
    EXPECT_EQ(w.m_samplesPerScreen, 1);
    EXPECT_EQ(w.m_xMin, 0.0);
    EXPECT_EQ(w.m_xMax, 0.0);
    EXPECT_EQ(w.m_axes[WAVE_AXIS_BOTTOM].coord.wrapPeriod, 1.0);

    w.m_mirror = 1;
    w.SetXRange(0, 20, -1);  // mirrored: the earlier end at the right
    EXPECT_EQ(w.m_xMin, 20.0);
    EXPECT_EQ(w.m_xMax, 0.0);
    EXPECT_EQ(w.m_xRangeFollowsN, 0);
    w.SetSampleCount(140);
    EXPECT_EQ(w.m_xMin, 20.0);  // no longer follows N
    // Two screens of 140 samples: the history still follows N although the x range, once set by
    // hand, does not.
    EXPECT_EQ(w.WaveBuffer(0).GetHistoryLength(), 280);
}

TEST(WaveWnd, WaveStyle)
{
    CWaveWnd w;
    w.SetWaveCount(2);
    w.SetWaveStyle(0, 0xFF0000FF, 7);
    ASSERT_TRUE(w.Wave(0).pen.has_value());
    EXPECT_EQ(w.Wave(0).pen->width(), 7);
    EXPECT_EQ(w.Wave(0).pen->color().rgba(), 0xFFFF0000u);  // colour reference red
    w.Wave(0).pen.reset();
    w.SetWaveStyle(0, 0xFF0000FF, -1);  // same colour, negative width: pen made again, width kept
    ASSERT_TRUE(w.Wave(0).pen.has_value());
    EXPECT_EQ(w.Wave(0).pen->width(), 7);
    w.SetWaveStyle(5, 0xFF00FF00, 3);  // beyond the wave count
    // The call for wave 5 changed nothing, as the count is 2, yet the entry can be read and holds
    // its default colour.
    EXPECT_EQ(w.Wave(5).colorRef, DefaultWaveColorRef(5));
    EXPECT_FALSE(w.Wave(5).pen.has_value());
}

TEST(WaveWnd, DoubleClickResetsOnlyWithInteraction)
{
    for (bool interactive : {false, true}) {
        CWaveWnd w;
        SetUpChart(w, 200, 100, 1, 64, 0, 100);
        w.m_wheelZoomsValues = interactive ? 1 : 0;
        // Set by hand to values that differ from the defaults, so that a reset shows. The signal
        // is expected in both runs, the reset just where a zoom or pan option is on; its value
        // range is the 0 ... 100 given at set-up.
        w.m_zoom = 2.0;
        w.m_shift = 5;
        w.m_displayMin = 10;
        w.m_displayMax = 20;
        QSignalSpy spy(&w, &CWaveWnd::doubleClicked);
        SendMouse(w, QEvent::MouseButtonDblClick, QPoint(50, 50), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(w.m_zoom, interactive ? 1.0 : 2.0);
        EXPECT_EQ(w.m_shift, interactive ? 0 : 5);
        EXPECT_EQ(w.m_displayMin, interactive ? 0.0 : 10.0);
        EXPECT_EQ(w.m_displayMax, interactive ? 100.0 : 20.0);
    }
}

TEST(WaveWnd, WheelZoomBounds)
{
    struct Case {
        double zoom;
        int delta;
        Qt::KeyboardModifiers mods;
        double expectedZoom;
        double expectedMax;  // displayed value maximum
    };
    // A notch multiplies the sample zoom by 1.25 or divides it by that: 16 becomes 20 and 1
    // becomes 0.8. A value zoom in shrinks the distance from 50 to the maximum from 50 to 40,
    // which gives 90. Either kind leaves the other's number alone, and Shift together with Ctrl
    // picks the value zoom.
    const Case cases[] = {
        {32.0, 120, Qt::ControlModifier, 32.0, 100},  // 40 > 64 / 2: ignored
        {16.0, 120, Qt::ControlModifier, 20.0, 100},
        {1.0, -120, Qt::ControlModifier, 0.8, 100},
        {1.0, 120, Qt::NoModifier, 1.0, 90},  // value zoom about 50 at the plot's middle row
        {1.0, 120, Qt::ControlModifier | Qt::ShiftModifier, 1.0, 90},
    };
    for (const auto& c : cases) {
        CWaveWnd w;
        SetUpChart(w, 100, 100, 1, 64, 0, 100);
        w.m_wheelZoomsValues = 1;
        w.m_ctrlWheelZoomsSamples = 1;
        w.m_zoom = c.zoom;
        SendWheel(w, QPoint(50, 50), c.delta, c.mods);
        EXPECT_DOUBLE_EQ(w.m_zoom, c.expectedZoom) << c.zoom;
        EXPECT_DOUBLE_EQ(w.m_displayMax, c.expectedMax) << c.zoom;
    }
    CWaveWnd w;
    SetUpChart(w, 100, 100, 1, 64, 0, 100);
    w.m_ctrlWheelZoomsSamples = 1;
    SendWheel(w, QPoint(50, 50), -120, Qt::ControlModifier);
    EXPECT_EQ(w.WaveBuffer(0).GetScreens(), 3);  // zoomed out: ceil(1 / 0.8) + 1 screens held
    // The sample zoom option alone is enough for the double click to reset. At zoom 1 the history
    // is back to ceil(1 / 1) + 1 = 2 screens.
    SendMouse(w, QEvent::MouseButtonDblClick, QPoint(50, 50), Qt::LeftButton);
    EXPECT_EQ(w.WaveBuffer(0).GetScreens(), 2);
}

TEST(WaveWnd, SidewaysScrollZoomsNothing)
{
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        CWaveWnd w;
        SetUpChart(w, 100, 100, 1, 64, 0, 100);
        w.m_wheelZoomsValues = 1;
        w.m_ctrlWheelZoomsSamples = 1;
        const QPoint pos(50, 50);
        // Built here because SendWheel sends vertical deltas. With 120 sideways the vertical part
        // is 0, which must not be taken for a notch in either direction.
        QWheelEvent ev(pos, w.mapToGlobal(pos), QPoint(), QPoint(120, 0), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &ev);
        EXPECT_DOUBLE_EQ(w.m_zoom, 1.0);
        EXPECT_DOUBLE_EQ(w.m_displayMin, 0.0);
        EXPECT_DOUBLE_EQ(w.m_displayMax, 100.0);
    }
}

// Showing an axis after start-up (layout, then the axis marked dirty) gives a new plot
// bitmap; its background must be painted again, not left black.
TEST(WaveWndPaint, LayoutChangeRepaintsThePlotBackground)
{
    CWaveWnd w;
    SetUpChart(w, 120, 80, 1, 16, 0, 100);
    w.m_backgroundColorRef = 0x000000FF;  // red
    w.SetPlotDirty();
    w.ComposeWindowImage();
    // Clean at this point, so the mark checked further down can come from nothing but the layout
    // and axis changes.
    ASSERT_FALSE(w.IsPlotDirty());
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 30;
    w.UpdateLayout();
    w.m_axes[WAVE_AXIS_LEFT].dirty = 1;
    EXPECT_TRUE(w.IsPlotDirty());
    w.ComposeWindowImage();
    EXPECT_EQ(w.m_plotRect, (ChartRect{30, 0, 120, 80}));
    EXPECT_EQ(w.WindowImage().pixel(60, 10), 0xFFFF0000u);
    // Coordinates of the plot bitmap, which is now 90 x 80: column 85 is column 115 of the window.
    // A bitmap still 120 wide, or one whose background was filled in part, would fail here or
    // above.
    EXPECT_EQ(w.PlotImage().pixel(85, 70), 0xFFFF0000u);
}

// Mode 1 shows the picture scaled to the plot, opaque (the plot bitmap keeps no alpha), and
// scaled again when the layout changes; otherwise, or without a picture, the colour.
TEST(WaveWndPaint, BackgroundPictureFollowsModeAndLayout)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, 0xFFFF0000u);  // red
    picture.setPixel(1, 0, 0x8000FF00u);  // half see-through green
    CWaveWnd w;
    SetUpChart(w, 120, 80, 1, 16, 0, 100);
    w.m_backgroundColorRef = 0x00FF0000;  // colour reference: blue
    // The chart takes ownership of the bitmap, and the null pointer at the end of the test takes
    // the picture away again.
    w.SetBackgroundImage(std::make_unique<Gdiplus::Bitmap>(picture, Gdiplus::PixelFormat32bppARGB));
    struct Step {
        int32_t mode;
        int32_t leftAxis;
        QRgb left, right;  // plot pixels near the left and right edges
    };
    // The half see-through green is expected as full green, not mixed with the blue behind it. The
    // last step narrows the plot from 120 to 90 columns, so the picture has to be scaled anew for
    // its right half to reach the edge.
    const Step steps[] = {
        {0, 0, 0xFF0000FFu, 0xFF0000FFu},
        {1, 0, 0xFFFF0000u, 0xFF00FF00u},
        {1, 30, 0xFFFF0000u, 0xFF00FF00u},
    };
    for (const Step& s : steps) {
        w.m_backgroundMode = s.mode;
        w.m_axes[WAVE_AXIS_LEFT].shown = s.leftAxis > 0;
        w.m_axes[WAVE_AXIS_LEFT].thickness = s.leftAxis;
        w.UpdateLayout();
        w.ComposeWindowImage();
        const QImage& plot = w.PlotImage();
        ASSERT_EQ(plot.width(), 120 - s.leftAxis);
        // Near the first and the last of 80 rows: the picture is one pixel high and has to be
        // stretched over the full height.
        for (int y : {2, 77}) {
            // The raw pixels, as listeners see them: pixel() would hide the alpha byte.
            const auto* row = reinterpret_cast<const uint32_t*>(plot.constScanLine(y));
            EXPECT_EQ(row[3], s.left) << s.mode << " " << s.leftAxis;
            EXPECT_EQ(row[plot.width() - 4], s.right) << s.mode << " " << s.leftAxis;
        }
        EXPECT_EQ(w.WindowImage().pixel(w.m_plotRect.left + 3, 40), s.left);
    }
    // The mode is still 1, so it is the missing picture that brings the colour back. There is no
    // SetPlotDirty in between; setting the picture has to cause the repaint itself.
    w.SetBackgroundImage(nullptr);
    w.ComposeWindowImage();
    EXPECT_EQ(w.PlotImage().pixel(3, 40), 0xFF0000FFu);
}

TEST(WaveWnd, DragPansAfterTheFirstTenPixels)
{
    CWaveWnd w;
    SetUpChart(w, 100, 100, 1, 64, 0, 100);
    w.m_dragPansValues = 1;
    SendMouse(w, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
    struct Step {
        int y;
        double expectedMin;
    };
    // 1 value per pixel; dragging down shows higher values.
    const Step steps[] = {{60, 0}, {61, 11}, {62, 11}, {64, 14}, {54, 4}};
    for (const auto& s : steps) {
        SendMouse(w, QEvent::MouseMove, QPoint(50, s.y), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(w.m_displayMin, s.expectedMin) << s.y;
        EXPECT_DOUBLE_EQ(w.m_displayMax - w.m_displayMin, 100.0);
    }
    SendMouse(w, QEvent::MouseButtonRelease, QPoint(50, 54), Qt::NoButton);
    // The release ended the drag, so this move, 40 pixels below the press, leaves the range alone.
    SendMouse(w, QEvent::MouseMove, QPoint(50, 90), Qt::NoButton);
    EXPECT_DOUBLE_EQ(w.m_displayMin, 4);

    CWaveWnd s;
    // 64 columns for 64 samples make one sample per pixel, so the 12 pixels from 20 to 32 shift by
    // 12, while the first ten do nothing.
    SetUpChart(s, 64, 100, 1, 64, 0, 100);
    s.m_dragPansSamples = 1;
    SendMouse(s, QEvent::MouseButtonPress, QPoint(20, 50), Qt::LeftButton);
    SendMouse(s, QEvent::MouseMove, QPoint(30, 50), Qt::LeftButton);
    EXPECT_EQ(s.m_shift, 0);
    SendMouse(s, QEvent::MouseMove, QPoint(32, 50), Qt::LeftButton);
    EXPECT_EQ(s.m_shift, 12);
    // The x range 0 ... 63 is spread over 64 columns, so a sample is worth 63 / 64 and 12 of them
    // move the axis minimum to -11.8125.
    EXPECT_DOUBLE_EQ(s.m_axes[WAVE_AXIS_BOTTOM].coord.minimum, -12.0 * 63 / 64);
}

TEST(WaveWnd, TooltipNamesTheVerticallyNearestWave)
{
    CWaveWnd w;
    SetUpChart(w, 100, 100, 2, 10, 0, 100);
    Fill(w, 0, 20.0, 20);
    Fill(w, 1, 80.0, 20);
    // Column 35 of 100 with 10 samples per screen is 3.5 samples in, which names sample 3. The
    // nearer wave is picked by distance in rows, here 5 against 55.
    w.RefreshTooltip(QPoint(35, 25));  // row 25 is nearer value 80 (row 20) than 20 (row 80)
    EXPECT_TRUE(w.IsTooltipActive());
    EXPECT_EQ(w.TooltipText(), QStringLiteral("Wave:1, Sample:3, Value:80.0"));
    w.RefreshTooltip(QPoint(35, 70));
    EXPECT_EQ(w.TooltipText(), QStringLiteral("Wave:0, Sample:3, Value:20.0"));

    CountingListener listener;
    w.m_tooltipListener = &listener;
    w.m_mirror = 1;
    // Mirroring turns column 90 into 100 - 90 = 10, hence sample 1. The listener gets the mirrored
    // cursor, and its text replaces the built-in one.
    w.RefreshTooltip(QPoint(90, 70));
    EXPECT_EQ(listener.tooltipWave, 0);
    EXPECT_EQ(listener.tooltipCursor, QPoint(10, 70));  // mirrored x
    EXPECT_EQ(w.TooltipText(), QStringLiteral("g1 v20.0"));
}

TEST(WaveWnd, TextItemsSortedAndRecoloured)
{
    CWaveWnd w;
    SetUpChart(w, 200, 100, 1, 16, 0, 100);
    w.SetText(3, QStringLiteral("legend"), 8, 0xFF00FF00, 2, 0);
    w.SetText(0, QStringLiteral("title"), 10, 0xFFFFFFFF, 1, 0);
    // A number already in use replaces its item, so the count stays at 2 although SetText ran
    // three times.
    w.SetText(3, QStringLiteral("legend 2"), 8, 0xFF00FF00, 2, 0);
    EXPECT_EQ(w.TextItemCount(), 2);
    w.SetTextColor(0xFFFFFF00);
    CWaveTextItem item;
    ASSERT_TRUE(w.GetTextItem(0, &item));
    EXPECT_EQ(item.argb, 0xFFFFFF00u);
    ASSERT_TRUE(w.GetTextItem(3, &item));
    EXPECT_EQ(item.text, QStringLiteral("legend 2"));
    const ChartRect box{0, 0, 60, 30};
    // A negative size with a box asks for the largest text that fits, at most 40 points; the box
    // of 60 x 30 is too small for that, so the size has to end up between 0 and 40.
    w.SetText(7, QStringLiteral("Range VS Time"), -40, 0xFFFFFFFF, 0, 0, &box);
    ASSERT_TRUE(w.GetTextItem(7, &item));
    EXPECT_GT(item.pointSize, 0);
    EXPECT_LT(item.pointSize, 40);
    EXPECT_TRUE(w.IsPlotDirty());
}

// Same number, three forms: as a colour reference 0x000000FF is red, as a pixel it is blue.
TEST(WaveWndPaint, PixelsOfPlotGridWaveAxesAndMarkers)
{
    CWaveWnd w;
    w.resize(240, 140);
    w.m_windowBackgroundPixel = 0x000000FF;  // pixel form: blue
    w.SetWaveCount(1);
    w.SetWaveStyle(0, 0xFF00FF00, 3);  // green
    w.m_backgroundColorRef = 0x000000FF;  // colour reference: red
    w.m_gridShown = 1;
    w.m_gridPixelColor = 0x00FFFFFF;
    w.m_centreLineWidth = 0;
    w.UseDoubleSamples();
    w.SetValueRange(0, 100);
    w.SetSampleCount(16);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 40;
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = 20;
    w.UpdateLayout();
    w.SetYAxisFont(8);
    w.m_markersShown = 1;
    w.m_markerPixelColor = 0x00FFFF00;  // yellow
    w.m_markers = {12};
    w.InitWindow();
    w.SetText(0, QStringLiteral("TITLE"), 14, 0xFF0000FF, 1, 0);  // ARGB blue
    // 32 samples at 16 per screen fill the plot from edge to edge, so the curve can be looked for
    // at any column.
    Fill(w, 0, 50.0, 32);

    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ChartRect p = w.m_plotRect;
    ASSERT_EQ(p, (ChartRect{40, 0, 240, 120}));
    const QRgb red = 0xFFFF0000;
    const QRgb blue = 0xFF0000FF;
    const QRgb green = 0xFF00FF00;
    // Window background (pixel form) in the corner below the left axis, plot colour (reference
    // form) inside a grid cell away from the curve.
    EXPECT_EQ(img.pixel(5, 135), blue);
    // One and a half cells in is the middle of the second cell, clear of the grid lines on both
    // sides.
    const int cellX = p.left + static_cast<int>(w.m_gridCellWidth * 1.5);
    EXPECT_EQ(img.pixel(cellX, p.top + static_cast<int>(w.m_gridCellHeight * 1.5)), red);
    // A horizontal grid line crosses the plot at its first row below the y margin.
    EXPECT_GT(CountPixels(img, QRect(p.left, p.top, p.Width(), p.Height()), 0xFFFFFFFF), p.Width());
    // The flat curve at 50 lies on row 60, three pixels thick, green.
    EXPECT_EQ(img.pixel(p.left + 30, p.top + 60), green);
    // The band is 180 columns wide, so three full rows would be 540 pixels. The bound of 3 * 140 =
    // 420 leaves room for whatever is drawn over the curve.
    EXPECT_GT(CountPixels(img, QRect(p.left + 5, p.top + 58, p.Width() - 20, 5), green), 3 * (p.Width() - 60));
    // Marker at sample 12 of 16: columns from x = 150 - 1, from the curve down to the bottom.
    const int mx = static_cast<int>(p.Width() / 16.0 * 12) - 1;
    // 200 columns / 16 samples * 12 = 150, so mx is 149 and column 150 lies within the bar. Row
    // 100 is below the curve at row 60 and has to be yellow; row 40 is above it and must not be.
    EXPECT_EQ(img.pixel(p.left + mx + 1, p.top + 100), 0xFFFFFF00u);
    EXPECT_NE(img.pixel(p.left + mx + 1, p.top + 40), 0xFFFFFF00u);
    // Title text in ARGB blue near the top centre; axis labels in white in the left axis.
    EXPECT_GT(CountPixels(img, QRect(p.left + 60, p.top, 80, 30), blue), 5);
    int light = 0;  // anti-aliased white on blue: the red channel shows the glyphs
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 40; ++x) light += qRed(img.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(light, 20);
}

// A marker bar starts at the highest curve point on screen (smallest row) among the waves
// whose row lies above the plot's bottom, and runs down to the bottom edge.
TEST(WaveWndPaint, MarkerStartsAtTheHighestWave)
{
    struct Case {
        const char* name;
        std::vector<double> values;  // one flat wave each, range 0 ... 100 on 100 rows
        std::vector<int> markerRows;
        std::vector<int> clearRows;
    };
    // A value v lies on row 100 - v. For 30 and 70 the bar starts at row 30, so 35 is marked and
    // 20 is not. A value of -50 gives row 150, below the plot, and does not count. A value of 120
    // gives row -20, and the bar is cut at the top edge.
    const Case cases[] = {
        {"two waves: the upper one", {30, 70}, {35, 50, 99}, {20}},
        {"a wave below the range is ignored", {-50, 30}, {80, 99}, {50}},
        {"only waves below the range: no marker", {-50}, {}, {50, 90, 99}},
        {"above the range: from the plot's top", {120}, {5, 50}, {}},
    };
    for (const auto& c : cases) {
        CWaveWnd w;
        SetUpChart(w, 100, 100, static_cast<int>(c.values.size()), 10, 0, 100);
        for (size_t i = 0; i < c.values.size(); ++i) {
            w.SetWaveStyle(static_cast<int>(i), 0xFF00FF00, 1);
            Fill(w, static_cast<int>(i), c.values[i], 20);
        }
        w.m_markersShown = 1;
        w.m_markerPixelColor = 0x00FFFF00;
        w.m_markers = {5};  // x = 50; columns 49 ... 52
        w.ComposeWindowImage();
        for (int row : c.markerRows) EXPECT_EQ(w.WindowImage().pixel(51, row), 0xFFFFFF00u) << c.name << " row " << row;
        for (int row : c.clearRows) EXPECT_NE(w.WindowImage().pixel(51, row), 0xFFFFFF00u) << c.name << " row " << row;
    }
}

TEST(WaveWndPaint, ListenersAndContexts)
{
    CWaveWnd w;
    SetUpChart(w, 120, 80, 2, 16, 0, 100);
    CountingListener listener;
    w.m_drawListener = &listener;
    w.m_drawContext = 7;
    Fill(w, 0, 50.0, 32);
    Fill(w, 1, 50.0, 32);
    w.SetWaveStyle(0, 0xFF00FF00, 3);
    w.SetWaveStyle(1, 0xFF00FF00, 3);
    w.m_backgroundColorRef = 0;
    listener.dropPoints = true;  // an owner that trims every point: nothing drawn
    w.ComposeWindowImage();
    EXPECT_EQ(listener.backgrounds, 1);
    EXPECT_EQ(listener.waveCalls, 2);
    EXPECT_EQ(listener.overlays, 1);
    EXPECT_EQ(listener.lastContext, 7u);
    const QRect plot(0, 0, 120, 80);
    EXPECT_EQ(CountPixels(w.WindowImage(), plot, 0xFF00FF00), 0);
    listener.dropPoints = false;
    listener.drawWaveResult = 1;  // the listener draws the waves itself
    w.ComposeWindowImage();
    EXPECT_EQ(listener.backgrounds, 1);  // plot not dirty: background kept
    EXPECT_EQ(CountPixels(w.WindowImage(), plot, 0xFF00FF00), 0);
    listener.drawWaveResult = 0;
    // The same samples as before, now drawn by the chart: the two zero counts above were the
    // listener's doing and not a lack of data.
    w.ComposeWindowImage();
    EXPECT_GT(CountPixels(w.WindowImage(), plot, 0xFF00FF00), 100);
}

TEST(WaveWndPaint, InvalidateFromAReaderThreadRepaintsOnTheInterfaceThread)
{
    CWaveWnd w;
    SetUpChart(w, 120, 80, 1, 16, 0, 100);
    CountingListener listener;
    w.m_drawListener = &listener;
    w.show();
    // Lets the paints caused by show() run first, so that the count taken next rises just for the
    // reader's update.
    QApplication::processEvents();
    const int before = listener.overlays;
    std::thread reader([&] {
        std::vector<double> s(16, 40.0);
        w.WaveBuffer(0).Append(s.data(), 16);
        w.SetPlotDirty();
        w.Invalidate();
        w.Invalidate();  // coalesced with the first
    });
    // Joined before the event loop runs again, so no paint can have taken place yet and the update
    // must still be pending. The reader appends, marks and invalidates but draws nothing itself.
    reader.join();
    EXPECT_TRUE(w.HasUpdatePending());
    // Bounded, so that a repaint that does not come fails the test instead of hanging it.
    for (int i = 0; i < 5 && listener.overlays == before; ++i) QApplication::processEvents();
    EXPECT_GT(listener.overlays, before);
    EXPECT_FALSE(w.HasUpdatePending());
    EXPECT_FALSE(w.IsPlotDirty());
}

TEST(WaveWnd, TooltipFollowsNewDataOnPaint)
{
    CWaveWnd w;
    SetUpChart(w, 100, 100, 1, 10, 0, 100);
    Fill(w, 0, 20.0, 20);
    w.show();
    QApplication::processEvents();
    SendMouse(w, QEvent::MouseMove, QPoint(35, 80), Qt::NoButton);
    ASSERT_TRUE(w.IsTooltipActive());
    EXPECT_EQ(w.TooltipText(), QStringLiteral("Wave:0, Sample:3, Value:20.0"));
    // One full screen of new samples moves the old ones out of sight. The mouse stays where it is,
    // so the new text can come from nothing but the paint.
    Fill(w, 0, 30.0, 10);
    // repaint() paints before it returns, and needs the widget to be visible, hence the show()
    // above.
    w.repaint();
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(w.TooltipText(), QStringLiteral("Wave:0, Sample:3, Value:30.0"));
    // Far from the curve, yet the tooltip stays as long as the cursor is in the plot; it takes the
    // leave event to end it.
    SendMouse(w, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);  // inside the plot still
    EXPECT_TRUE(w.IsTooltipActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
    EXPECT_FALSE(w.IsTooltipActive());
}
