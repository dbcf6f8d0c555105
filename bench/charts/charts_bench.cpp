// Wave buffer and chart paint costs against a plain copy of the same samples (the
// memory-bound floor): 600 000 doubles into a 1 600-pixel plot.
#include "imaging/bitmap.h"
#include "charts/wave_buffer.h"
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSamples = 600000;
constexpr int kPlotWidth = 1600;

const std::vector<double>& Signal()
{
    static const std::vector<double> s = [] {
        std::vector<double> v(kSamples);
        for (int i = 0; i < kSamples; ++i) v[static_cast<size_t>(i)] = 50.0 + 30.0 * std::sin(i / 1000.0) + (i % 7) - 3;
        return v;
    }();
    return s;
}


void BM_MemcpySamples(benchmark::State& state)
{
    const auto& s = Signal();
    std::vector<double> dst(s.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), s.data(), s.size() * sizeof(double));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 8);
}
BENCHMARK(BM_MemcpySamples);

void BM_Append(benchmark::State& state)
{
    const auto& s = Signal();
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, kSamples);
    b.SetWholeFrames(1);
    for (auto _ : state) {
        b.Append(s.data(), kSamples);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 8);
}
BENCHMARK(BM_Append);

void BM_BuildPolyline(benchmark::State& state)
{
    const auto& s = Signal();
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, kSamples);
    b.Append(s.data(), kSamples);
    b.Append(s.data(), kSamples);
    CPtrArrayCtrl points;
    const ChartRect plot{50, 0, 50 + kPlotWidth, 576};
    for (auto _ : state) {
        points.RemoveAll();
        double mn = 0;
        double mx = 0;
        b.BuildPolylineDouble(plot, 0, 100, 0, 1.0, points, &mn, &mx);
        benchmark::DoNotOptimize(points.GetCount());
    }
    state.counters["points"] = points.GetCount();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 8);
}
BENCHMARK(BM_BuildPolyline);

void BM_PaintTwoWaves(benchmark::State& state)
{
    const auto& s = Signal();
    CWaveWnd w;
    w.resize(kPlotWidth + 50, 600);
    w.SetWaveCount(2);
    w.SetWaveStyle(0, 0xFF00FF00, 2);
    w.SetWaveStyle(1, 0xFF0000FF, 2);
    w.m_backgroundColorRef = 0xFF000000;
    w.UseDoubleSamples();
    w.SetValueRange(0, 100);
    w.SetSampleCount(kSamples);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 50;
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = 24;
    w.UpdateLayout();
    if (state.range(2)) {  // a picture behind the plot, scaled to it at every layout
        QImage picture(640, 360, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        w.SetBackgroundImage(std::make_unique<Gdiplus::Bitmap>(picture, Gdiplus::PixelFormat32bppARGB));
        w.m_backgroundMode = 1;
    }
    w.SetXAxisFont(8, 0);
    w.SetYAxisFont(8);
    w.InitWindow();
    w.SetText(0, QStringLiteral("Moving Info."), 10, 0xFFFFFFFF, 1, 0);
    std::vector<double> threshold(kSamples, 40.0);
    w.WaveBuffer(0).Append(s.data(), kSamples);
    w.WaveBuffer(1).Append(threshold.data(), kSamples);
    QImage target(w.size(), QImage::Format_RGB32);
    const bool dirtyPlot = state.range(0) != 0;
    for (auto _ : state) {
        if (dirtyPlot) {  // a reader thread marked the background for rebuilding
            w.SetPlotDirty();
            for (auto& axis : w.m_axes) axis.dirty = 1;
        }
        if (state.range(1)) w.ComposeWindowImage();
        else w.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 8 * 2);
}
BENCHMARK(BM_PaintTwoWaves)
    ->ArgNames({"dirty", "compose_only", "picture"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond);

// Background changes: a new layout scales the picture to the plot again.
void BM_LayoutWithPicture(benchmark::State& state)
{
    CWaveWnd w;
    w.resize(kPlotWidth + 50, 600);
    QImage picture(640, 360, QImage::Format_ARGB32);
    picture.fill(qRgb(20, 40, 60));
    w.SetBackgroundImage(std::make_unique<Gdiplus::Bitmap>(picture, Gdiplus::PixelFormat32bppARGB));
    w.m_backgroundMode = 1;
    w.InitWindow();
    for (auto _ : state) {
        w.UpdateLayout();
        w.ComposeWindowImage();
        benchmark::DoNotOptimize(w.WindowImage().constBits());
    }
}
BENCHMARK(BM_LayoutWithPicture)->Unit(benchmark::kMillisecond);

void BM_MemcpyTwoWaves(benchmark::State& state)
{
    const auto& s = Signal();
    std::vector<double> dst(s.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), s.data(), s.size() * sizeof(double));
        benchmark::ClobberMemory();
        std::memcpy(dst.data(), s.data(), s.size() * sizeof(double));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSamples * 8 * 2);
}
BENCHMARK(BM_MemcpyTwoWaves);

}  // namespace

// The application lives in main: a QApplication torn down by the exit handlers, after Qt's
// own globals, crashes.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
