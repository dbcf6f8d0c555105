// Readable charts: texts keep off the value axis' labels and stay legible over an owner's
// shading, and a tooltip gives every curve at the point and says nothing where there is no data.
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

void SetUpChart(CWaveWnd& w, int waves, int n)
{
    w.resize(300, 160);
    w.SetWaveCount(waves);
    w.m_gridShown = 0;
    w.m_backgroundColorRef = 0x00000000;  // black
    w.m_windowBackgroundPixel = 0x00000080;
    w.UseDoubleSamples();
    w.SetValueRange(0, 100);
    w.SetSampleCount(n);
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
        w.m_axes[side].shown = 1;
        w.m_axes[side].thickness = 40;
    }
    w.UpdateLayout();
    w.SetYAxisFont(8);
    w.InitWindow();
}

// Light shading over the plot's right half, as the realtime page shades presence.
struct Shading : IWaveWndDrawListener {
    void OnDrawBackground(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& r, uint64_t) override
    {
        dc->fillRect(QRect(r.Width() / 2, 0, r.Width() - r.Width() / 2, r.Height()), QColor(200, 200, 200));
    }
};

int CountIf(const QImage& img, const QRect& r, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

bool IsWhitish(QRgb p) { return qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230; }
bool IsDark(QRgb p) { return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60; }

struct QueryListener : IWaveWndTooltipListener {
    CWaveTooltipQuery last;
    int asked = 0;
    int oldAsked = 0;
    bool useDefault = false;
    QString GetTooltipTextAt(const CWaveTooltipQuery& q, uint64_t context) override
    {
        ++asked;
        last = q;
        if (useDefault) return IWaveWndTooltipListener::GetTooltipTextAt(q, context);
        if (!q.insideData) return QString();
        return QString::asprintf("gate %d: %.1f over %.1f", q.sampleNumber, q.waves[0].value, q.waves[1].value);
    }
    QString GetTooltipText(int32_t, int32_t sample, int32_t, int32_t, double value, double, double, QPoint, const ChartRect&,
                           uint64_t) override
    {
        ++oldAsked;
        return QString::asprintf("%d %.1f", sample, value);
    }
};

void MoveTo(CWaveWnd& w, QPoint pos)
{
    QMouseEvent ev(QEvent::MouseMove, pos, w.mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
}

}  // namespace

TEST(WaveReadable, TextsKeepOffTheAxisAndStayLegibleOverShading)
{
    CWaveWnd w;
    Shading shading;
    w.m_drawListener = &shading;
    SetUpChart(w, 1, 16);
    // A unit at the plot's top-left corner, beside the value axis' top label, and a caption
    // at the bottom-right corner over the shading.
    w.SetText(1, QStringLiteral("Range (m)"), 8, 0xFFFFFFFF, 0, 0);
    w.SetText(2, QStringLiteral("Time (sec.)"), 8, 0xFFFFFFFF, 2, 2);
    const QImage img = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ChartRect& p = w.m_plotRect;
    // No glyph pixel in the plot's first and last two columns: the texts do not run into the
    // value axes' labels beside them ("100").
    EXPECT_EQ(CountIf(img, QRect(p.left, p.top, 2, 20), IsWhitish), 0);
    EXPECT_GT(CountIf(img, QRect(p.left, p.top, 80, 20), IsWhitish), 10);
    EXPECT_EQ(CountIf(img, QRect(p.right - 2, p.bottom - 20, 2, 20), IsWhitish), 0);
    // Over the light shading the white caption is edged in the dark background colour.
    const QRect caption(p.right - 90, p.bottom - 20, 90, 20);
    EXPECT_GT(CountIf(img, caption, IsWhitish), 10);
    EXPECT_GT(CountIf(img, caption, IsDark), 20);
}

TEST(WaveReadable, TooltipGivesEveryCurveAndNothingWithoutData)
{
    CWaveWnd w;
    QueryListener listener;
    w.m_tooltipListener = &listener;
    SetUpChart(w, 2, 16);
    std::vector<double> energy(16);
    for (int i = 0; i < 16; ++i) energy[static_cast<size_t>(i)] = 10.0 + 4 * i;
    const std::vector<double> threshold(16, 40.0);
    w.WaveBuffer(1).Append(threshold.data(), 16);
    w.show();
    QApplication::processEvents();
    const ChartRect& p = w.m_plotRect;
    // Gate 8: the threshold has data, the energies none yet.
    const QPoint gate8(p.left + p.Width() * 8 / 15, p.top + p.Height() / 2);
    MoveTo(w, gate8);
    ASSERT_GT(listener.asked, 0);
    EXPECT_EQ(listener.last.waveIndex, 1);
    EXPECT_TRUE(listener.last.insideData);
    EXPECT_FALSE(listener.last.waves[0].insideData);
    w.WaveBuffer(0).Append(energy.data(), 16);
    MoveTo(w, gate8 + QPoint(1, 0));
    ASSERT_TRUE(w.IsTooltipActive());
    EXPECT_EQ(listener.last.sampleNumber, 8);
    ASSERT_EQ(listener.last.waves.size(), 2u);
    EXPECT_TRUE(listener.last.waves[0].found && listener.last.waves[1].found);
    EXPECT_EQ(listener.last.waves[0].sampleNumber, 8);
    EXPECT_EQ(w.TooltipText(), QStringLiteral("gate 8: 42.0 over 40.0"));

    // A history of 100 samples holding 30: the older part of the axis has no data, and the
    // default text (the listener's per-wave text) says nothing there.
    CWaveWnd range;
    QueryListener plain;
    plain.useDefault = true;
    range.m_tooltipListener = &plain;
    SetUpChart(range, 1, 100);
    const std::vector<double> metres(30, 2.5);
    range.WaveBuffer(0).Append(metres.data(), 30);
    range.show();
    QApplication::processEvents();
    const ChartRect& q = range.m_plotRect;
    MoveTo(range, QPoint(q.left + 20, q.top + 40));
    EXPECT_FALSE(plain.last.insideData);
    EXPECT_EQ(plain.oldAsked, 0);
    EXPECT_FALSE(range.IsTooltipActive());
    MoveTo(range, QPoint(q.right - 10, q.top + 40));
    EXPECT_TRUE(plain.last.insideData);
    EXPECT_EQ(plain.oldAsked, 1);
    EXPECT_TRUE(range.IsTooltipActive());
    EXPECT_EQ(range.TooltipText(), QStringLiteral("%1 2.5").arg(plain.last.sampleNumber));
    MoveTo(range, QPoint(q.left + 21, q.top + 40));  // back over the empty part: the tip goes
    EXPECT_FALSE(range.IsTooltipActive());
}
