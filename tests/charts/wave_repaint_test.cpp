// What a chart repaints: new samples repaint the plot (and marked axes) only, a repaint of part
// of the chart composes that part as a whole repaint would, and texts or colours set again
// unchanged mark nothing for redrawing.
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Leaves a plot of 260 x 160: 300 x 180 less 40 columns for the left axis and 20 rows for the
// bottom one. The axis fields are set directly, so UpdateLayout follows them before the plot
// rectangle is used.
void SetUpChart(CWaveWnd& w, int n)
{
    w.resize(300, 180);
    w.SetWaveCount(2);
    w.SetWaveStyle(0, 0xFF00FF00, 2);
    w.SetWaveStyle(1, 0xFF0000FF, 2);
    w.m_gridShown = 0;
    w.UseDoubleSamples();
    w.SetValueRange(0, 100);
    w.SetSampleCount(n);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 40;
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = 20;
    w.UpdateLayout();
    w.SetYAxisFont(8);
    w.InitWindow();
    w.SetText(0, QStringLiteral("Title"), 10, 0xFFFFFFFF, 1, 0);
}

// The samples stay within 10 ... 90, inside the value range 0 ... 100, so the curve is not cut off
// at the plot's edges; another phase gives a stretch its own shape.
void Append(CWaveWnd& w, int wave, int count, double phase)
{
    std::vector<double> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) s[static_cast<size_t>(i)] = 50 + 40 * std::sin(i / 50.0 + phase);
    w.WaveBuffer(wave).Append(s.data(), count);
}

// Regions of the paint events a widget gets.
struct PaintSpy : QObject {
    // Summed over the events, since an update may arrive as several paints. The filter returns
    // false, so the widget still paints itself.
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return false;
    }
};

QRect PlotRect(const CWaveWnd& w)
{
    return QRect(w.m_plotRect.left, w.m_plotRect.top, w.m_plotRect.Width(), w.m_plotRect.Height());
}

}  // namespace

TEST(WaveRepaint, NewSamplesRepaintThePlotAndTheMarkedAxesOnly)
{
    CWaveWnd w;
    SetUpChart(w, 2000);
    w.show();
    QApplication::processEvents();
    PaintSpy spy;
    w.installEventFilter(&spy);
    Append(w, 0, 4000, 0.0);
    w.Invalidate();
    for (int i = 0; i < 5 && spy.paints == 0; ++i) QApplication::processEvents();
    ASSERT_GT(spy.paints, 0);
    EXPECT_EQ(spy.painted, QRegion(PlotRect(w)));

    spy.painted = QRegion();
    spy.paints = 0;
    w.m_axes[WAVE_AXIS_LEFT].coord.maximum = 50;
    w.m_axes[WAVE_AXIS_LEFT].dirty = 1;
    w.Invalidate();
    for (int i = 0; i < 5 && spy.paints == 0; ++i) QApplication::processEvents();
    const ChartRect& a = w.m_axes[WAVE_AXIS_LEFT].area;
    EXPECT_EQ(spy.painted, QRegion(PlotRect(w)) + QRect(a.left, a.top, a.Width(), a.Height()));
    w.removeEventFilter(&spy);
}

TEST(WaveRepaint, PartOfTheChartRepaintsAsTheWholeWould)
{
    // On 260 plot columns, 100 samples lie 2.6 columns apart, while 20000 put about 77 into one
    // column.
    for (const int n : {100, 20000}) {  // a sample per column, and many
        SCOPED_TRACE(n);
        CWaveWnd w;
        SetUpChart(w, n);
        Append(w, 0, 2 * n, 0.0);
        Append(w, 1, 2 * n, 1.0);
        QImage partial(w.size(), QImage::Format_RGB32);
        // The whole chart in its earlier state. After the next append just the part is drawn over
        // it, so anything left stale there shows up as differing pixels.
        w.render(&partial);
        Append(w, 0, n / 3, 2.0);
        // A dirty axis outside the repainted part is drawn and asked to be repainted.
        w.m_axes[WAVE_AXIS_LEFT].coord.maximum = 80;
        w.m_axes[WAVE_AXIS_LEFT].dirty = 1;
        // Columns 120 ... 209 and rows 30 ... 129: wholly inside the plot and clear of the left
        // axis, which ends at column 40.
        const QRect part(120, 30, 90, 100);
        w.render(&partial, part.topLeft(), QRegion(part));
        EXPECT_FALSE(w.m_axes[WAVE_AXIS_LEFT].dirty);
        QImage whole(w.size(), QImage::Format_RGB32);
        w.render(&whole);
        int differ = 0;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) differ += partial.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0);
        // The back buffer composed for a saved picture is the whole repaint.
        w.ComposeWindowImage();
        EXPECT_EQ(w.WindowImage().convertToFormat(QImage::Format_RGB32), whole);
    }
}

TEST(WaveRepaint, UnchangedTextAndColourMarkNothing)
{
    CWaveWnd w;
    SetUpChart(w, 16);
    const ChartRect box{50, 10, 200, 40};
    w.SetText(3, QStringLiteral("legend\r\nline"), -12, 0xFF00FF00, 2, 0, &box);
    w.SetTextColor(0xFFFFFF00u);
    w.ComposeWindowImage();
    ASSERT_FALSE(w.IsPlotDirty());
    w.SetTextColor(0xFFFFFF00u);
    // The recolouring is expected to have reached item 0 but not item 3, so the unchanged calls
    // pass yellow for the title and still green for the legend.
    w.SetText(0, QStringLiteral("Title"), 10, 0xFFFFFF00u, 1, 0);
    w.SetText(3, QStringLiteral("legend\r\nline"), -12, 0xFF00FF00, 2, 0, &box);
    EXPECT_FALSE(w.IsPlotDirty());
    struct Change {
        const char* name;
        void (*apply)(CWaveWnd&, const ChartRect&);
    };
    // The order matters: each change repeats what the earlier ones left, except for one property.
    // The size step passes white because the colour step set it, and the place step passes the
    // text of the text step.
    const Change changes[] = {
        {"colour", [](CWaveWnd& c, const ChartRect&) { c.SetTextColor(0xFFFFFFFFu); }},
        {"text", [](CWaveWnd& c, const ChartRect& b) { c.SetText(3, QStringLiteral("legend"), -12, 0xFF00FF00, 2, 0, &b); }},
        {"size", [](CWaveWnd& c, const ChartRect&) { c.SetText(0, QStringLiteral("Title"), 11, 0xFFFFFFFFu, 1, 0); }},
        {"place", [](CWaveWnd& c, const ChartRect& b) { c.SetText(3, QStringLiteral("legend"), -12, 0xFF00FF00, 1, 0, &b); }},
        {"box", [](CWaveWnd& c, const ChartRect&) { c.SetText(3, QStringLiteral("legend"), -12, 0xFF00FF00, 1, 0); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply(w, box);
        EXPECT_TRUE(w.IsPlotDirty());
        // Composing clears the mark, so the next change has to set it by itself.
        w.ComposeWindowImage();
    }
}
