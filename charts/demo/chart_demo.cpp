// Renders two charts with known waves to PNG files: a realtime-style gate chart (16 gates,
// energies against a threshold line; also with its Chinese texts) and a replay-style chart
// of 600 000 samples, each at two sizes. Usage: hx_chart_demo [output folder, default /tmp/charts]
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The realtime page's grey cover over the gates beyond the detection range.
class InactiveGateOverlay : public IWaveWndDrawListener {
public:
    // The quotient of these two is the number of gates within range, here 7.0 / 0.7 = 10.
    double detectRangeMax = 7.0;
    double rangeResolution = 0.7;
    void OnDrawOverlay(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plot, uint64_t) override
    {
        // The factor 0.0625 is 1/16, one gate of the 16 that RenderGateChart sets: 10 gates in
        // range on a plot 320 pixels wide give x0 = left + 200. The ceiling leaves a partly
        // reached gate uncovered. A chart with another sample count needs another factor.
        const int x0 = plot.left + static_cast<int>(std::ceil(detectRangeMax / rangeResolution) * plot.Width() * 0.0625);
        // fromRgba keeps the alpha byte, 0xBF or about 75 %, so what was painted below still shows
        // through; a QColor built straight from the number would be opaque.
        dc->fillRect(QRect(x0, plot.top, plot.right - x0, plot.Height()), QColor::fromRgba(0xBFC3C3C3));
    }
};

struct GateTexts {
    QString title;
    QString energy;
    QString threshold;
};

// Styles a window, appends one frame to each wave and saves what grab() paints. Pixel and font
// sizes are both multiplied by s, so 2.0 gives the layout of 1.0 at twice the size.
void RenderGateChart(const QString& path, double s, const GateTexts& texts)
{
    CWaveWnd w;
    InactiveGateOverlay overlay;
    w.resize(static_cast<int>(334 * s), static_cast<int>(170 * s));
    w.m_drawListener = &overlay;
    w.m_windowBackgroundPixel = 0x2A323C;
    w.SetWaveCount(2);
    const int lw = static_cast<int>(5 * s);
    // Style colours are colour references, with red and blue swapped against 0xAARRGGBB; green
    // reads the same either way.
    w.SetWaveStyle(0, 0xFF00FF00, lw);
    w.SetWaveStyle(1, 0xFF0000FF, lw);  // red, colour-reference form
    w.m_backgroundFill = 1;
    w.m_backgroundMode = 0;
    w.m_backgroundColorRef = 0xFF000000;
    w.m_gridShown = 0;
    w.UseDoubleSamples();
    w.m_autoScale = 0;
    w.SetValueRange(0, 100);
    w.SetSampleCount(16);
    w.SetWholeFrames(1);
    w.ClearWaves();
    w.SetText(0, texts.title, 10 * s, 0xFFFFFFFF, 1, 0);
    w.SetText(1, QStringLiteral("dB"), 8 * s, 0xFFFFFFFF, 0, 0);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = static_cast<int>(50 * s);
    w.UpdateLayout();
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = static_cast<int>(24 * s);
    w.UpdateLayout();
    w.SetXAxisFont(8 * s, 1);
    w.SetYAxisFont(8 * s);
    w.m_axes[WAVE_AXIS_TOP].coord.labelCount = w.m_axes[WAVE_AXIS_BOTTOM].coord.labelCount = 6;
    w.m_axes[WAVE_AXIS_LEFT].coord.labelCount = w.m_axes[WAVE_AXIS_RIGHT].coord.labelCount = 5;
    // Sixteen gates 0.7 apart start at 0, so the last one lies at 15 x 0.7 = 10.5. The spacing has
    // to match the overlay's rangeResolution, or the cover and the labels disagree.
    w.SetXRange(0, 0.7 * 15, -1);
    w.InitWindow();
    w.RebuildBitmaps();
    // A copy, so that moving its top leaves the plot itself alone. The two legend rectangles start
    // 20 and 36 pixels below the plot's top at scale 1, and 40 and 72 at scale 2.
    ChartRect legend = w.m_plotRect;
    legend.top += static_cast<int>(20 * s);
    w.SetText(3, texts.energy, 8 * s, 0xFF00FF00, 2, 0, &legend);
    legend.top += static_cast<int>(16 * s);
    w.SetText(4, texts.threshold, 8 * s, 0xFFFF0000, 2, 0, &legend);

    // Gates 0 to 12 lie above their threshold, gate 13 meets it at 15 and the last two stay below,
    // so the picture shows all three cases.
    const double energies[16] = {62, 71, 58, 44, 39, 35, 30, 28, 25, 22, 20, 18, 17, 15, 14, 13};
    const double thresholds[16] = {50, 50, 40, 30, 20, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    w.WaveBuffer(1).Append(thresholds, 16);
    w.WaveBuffer(0).Append(energies, 16);
    w.grab().save(path);
    std::printf("%s\n", path.toUtf8().constData());
}

void RenderReplayChart(const QString& path, int width, int height, double s)
{
    const int n = 600000;
    const double fps = 7.0;
    CWaveWnd w;
    w.resize(width, height);
    w.m_windowBackgroundPixel = 0x2A323C;
    w.SetWaveCount(2);
    const int lw = std::max(1, static_cast<int>(2 * s));
    w.SetWaveStyle(0, 0xFF00FF00, lw);
    w.SetWaveStyle(1, 0xFF0000FF, lw);
    w.m_backgroundColorRef = 0xFF000000;
    w.m_gridShown = 1;
    w.m_gridPixelColor = 0xFF005F20;
    w.m_centreLinePixelColor = 0xFFFF0000;
    w.m_centreLineWidth = 1;
    w.m_mirror = 1;
    w.UseDoubleSamples();
    w.SetValueRange(0, 100);
    w.SetWholeFrames(1);
    w.SetText(0, QStringLiteral("Moving Info."), static_cast<int>(10 * s), 0xFFFFFFFF, 1, 0);
    w.SetText(1, QStringLiteral("dB"), static_cast<int>(8 * s), 0xFFFFFFFF, 0, 0);
    w.SetText(2, QStringLiteral("Time (sec.)"), static_cast<int>(8 * s), 0xFFFFFFFF, 2, 2);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = static_cast<int>(50 * s);
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = static_cast<int>(24 * s);
    w.UpdateLayout();
    w.SetXAxisFont(static_cast<int>(8 * s), 0);
    w.SetYAxisFont(static_cast<int>(8 * s));
    for (auto& axis : w.m_axes) axis.coord.labelCount = 5;
    w.InitWindow();
    w.RebuildBitmaps();
    ChartRect legend = w.m_plotRect;
    legend.top += static_cast<int>(20 * s);
    w.SetText(3, QStringLiteral("--Energy Value"), static_cast<int>(8 * s), 0xFF00FF00, 2, 0, &legend);
    legend.top += static_cast<int>(16 * s);
    w.SetText(4, QStringLiteral("--Trigger Threshold"), static_cast<int>(8 * s), 0xFFFF0000, 2, 0, &legend);
    w.SetText(6, QStringLiteral("Scroll (+Ctrl): Zoom Y(X) axis\r\n Click: Shift X/Y axis\r\n Double click: Reset"),
              static_cast<int>(8 * s), 0x7FFFFFFF, 1, 2);
    // Has to precede the appends: with whole frames on, the n samples then enter as one complete
    // frame.
    w.SetSampleCount(n);
    // At 7 samples a second, 600 000 samples span about 85 714 seconds, close to 24 hours.
    w.SetXRange(0, n / fps, -1);

    // A noise floor near 20 dB, a person walking in (rising energy with bursts), standing
    // still, and leaving.
    std::vector<double> energy(static_cast<size_t>(n));
    // The fixed seed repeats the same noise on each run with the same standard library, so
    // pictures can be compared.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        double v = 20.0 + noise(rng);
        // The half sine peaks at t = 0.325 and lifts the floor from 20 to about 55, with a ripple
        // of 8 either way. This phase crosses the threshold of 40, while the standing phase
        // averages 32 and lies under it.
        if (t > 0.2 && t < 0.45) v += 35.0 * std::sin((t - 0.2) / 0.25 * M_PI) + 8.0 * std::sin(i / 900.0);
        if (t > 0.45 && t < 0.7) v += 12.0;
        if (t > 0.7 && t < 0.8) v += 25.0 * (0.8 - t) / 0.1;
        energy[static_cast<size_t>(i)] = std::clamp(v, 0.0, 100.0);
    }
    const std::vector<double> threshold(static_cast<size_t>(n), 40.0);
    w.WaveBuffer(0).Append(energy.data(), n);
    w.WaveBuffer(1).Append(threshold.data(), n);
    w.grab().save(path);
    std::printf("%s\n", path.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // before that. A value set by the user wins; otherwise no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/charts");
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "cannot create %s\n", dir.toLocal8Bit().constData());
        return 1;
    }
    const GateTexts english{QStringLiteral("Moving Info."), QStringLiteral("--Energy Value"), QStringLiteral("--Trigger Threshold")};
    const GateTexts chinese{QStringLiteral("运动信息"), QStringLiteral("--能量值"), QStringLiteral("--触发门限")};
    RenderGateChart(dir + QStringLiteral("/gate_chart_334x170.png"), 1.0, english);
    RenderGateChart(dir + QStringLiteral("/gate_chart_668x340.png"), 2.0, english);
    RenderGateChart(dir + QStringLiteral("/gate_chart_chs_668x340.png"), 2.0, chinese);
    RenderReplayChart(dir + QStringLiteral("/replay_chart_800x300.png"), 800, 300, 1.0);
    RenderReplayChart(dir + QStringLiteral("/replay_chart_1600x600.png"), 1600, 600, 2.0);
    return 0;
}
