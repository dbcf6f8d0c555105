// Wave buffer and chart paint costs against a plain copy of the same samples (the
// memory-bound floor): 600 000 doubles into a 1 600-pixel plot, and paints of 2 000 to
// 6 048 000 samples a wave. The last table gives each paint over the memcpy of the samples it
// shows (fastest and median repetition). Fair runs alternate the repetitions:
//   hx_charts_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "imaging/bitmap.h"
#include "charts/wave_buffer.h"
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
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


// ---- painting by columns: cost against the memcpy of the samples shown ----------------------

// One chart of two waves over a 1 600-pixel plot, as the pages set theirs up. Samples live in
// `series` (caller-owned, shown in place, as the capture page does) or are appended.
struct PaintChart {
    CWaveWnd w;
    std::vector<double> series;
    std::vector<double> second;
    explicit PaintChart(int n, int plotWidth = kPlotWidth, int height = 600)
    {
        w.resize(plotWidth + 50, height);
        w.SetWaveCount(2);
        w.SetWaveStyle(0, 0xFF00FF00, 2);
        w.SetWaveStyle(1, 0xFF0000FF, 2);
        w.m_backgroundColorRef = 0xFF000000;
        w.m_gridShown = 0;
        w.UseDoubleSamples();
        w.SetValueRange(0, 100);
        w.SetSampleCount(n);
        w.m_axes[WAVE_AXIS_LEFT].shown = 1;
        w.m_axes[WAVE_AXIS_LEFT].thickness = 50;
        w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
        w.m_axes[WAVE_AXIS_BOTTOM].thickness = 24;
        w.UpdateLayout();
        w.SetXAxisFont(8, 0);
        w.SetYAxisFont(8);
        w.InitWindow();
        w.SetText(0, QStringLiteral("Moving Info."), 10, 0xFFFFFFFF, 1, 0);
        series.resize(static_cast<size_t>(2 * n));
        second.resize(static_cast<size_t>(2 * n));
        // The same curves whatever n (three swings a screen, noise of each sample), so every
        // size paints the same picture and only the number of samples differs.
        for (size_t i = 0; i < series.size(); ++i) {
            const double t = 6.283185307179586 * 3.0 * static_cast<double>(i) / n;
            series[i] = 50.0 + 30.0 * std::sin(t) + static_cast<double>(i % 7) - 3;
            second[i] = 30.0 + 10.0 * std::sin(3.0 * t);
        }
    }
};

// Plain copy of the samples a paint shows: two waves of n doubles.
void BM_ShownMemcpy(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    const auto waves = static_cast<size_t>(state.range(1));
    std::vector<double> src(n * waves, 1.0);
    std::vector<double> dst(n * waves);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(double));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ShownMemcpy)->ArgNames({"n", "waves"})->Args({2000, 2})->Args({kSamples, 2})->Args({604800, 2})->Args({6048000, 2})
    ->Args({302400, 1})->Unit(benchmark::kMillisecond);

// A repaint of the whole chart (as the screen gets it) after `fresh` new samples a wave (0: a
// repaint without new data).
void BM_ColumnPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const int fresh = static_cast<int>(state.range(1));
    PaintChart c(n);
    c.w.WaveBuffer(0).Append(c.series.data(), 2 * n);
    c.w.WaveBuffer(1).Append(c.second.data(), 2 * n);
    QImage target(c.w.size(), QImage::Format_RGB32);
    c.w.render(&target);
    size_t at = 0;
    for (auto _ : state) {
        if (fresh > 0) {  // the history's own move on append is the buffer's, not the paint's
            state.PauseTiming();
            at = (at + static_cast<size_t>(fresh)) % static_cast<size_t>(n);
            c.w.WaveBuffer(0).Append(c.series.data() + at, fresh);
            c.w.WaveBuffer(1).Append(c.second.data() + at, fresh);
            state.ResumeTiming();
        }
        c.w.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_ColumnPaint)->ArgNames({"n", "fresh"})->Args({2000, 0})->Args({kSamples, 0})->Args({604800, 0})->Args({6048000, 0})
    ->Args({kSamples, 16})->Args({6048000, 16})->Unit(benchmark::kMillisecond);

// The capture page's drag: each step shows another part of a caller-owned series in place and
// a constant threshold, then repaints.
void BM_DragPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PaintChart c(n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto& axis : c.w.m_axes) axis.coord.labelCount = 5;  // as the capture page labels its charts
    QImage target(c.w.size(), QImage::Format_RGB32);
    size_t at = 0;
    for (auto _ : state) {
        at = (at + 317) % static_cast<size_t>(n);
        c.w.SetSampleCount(n);
        c.w.SetXRange(static_cast<double>(at), static_cast<double>(at + static_cast<size_t>(n)), -1);
        c.w.WaveBuffer(0).ShowSamples(c.series.data() + at, n);
        c.w.WaveBuffer(1).ShowConstant(30.0);
        c.w.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
// The capture page's charts are about 284 x 136 pixels; a wide one for comparison.
BENCHMARK(BM_DragPaint)->ArgNames({"n", "plot", "height"})->Args({302400, 284, 160})->Args({302400, kPlotWidth, 600})
    ->Unit(benchmark::kMillisecond);

// Prints each paint's time over the memcpy of the samples it shows, from the fastest and the
// median repetition of this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) m_times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_ColumnPaint/n:2000/fresh:0", "BM_ShownMemcpy/n:2000/waves:2"},
            {"BM_ColumnPaint/n:600000/fresh:0", "BM_ShownMemcpy/n:600000/waves:2"},
            {"BM_ColumnPaint/n:604800/fresh:0", "BM_ShownMemcpy/n:604800/waves:2"},
            {"BM_ColumnPaint/n:6048000/fresh:0", "BM_ShownMemcpy/n:6048000/waves:2"},
            {"BM_ColumnPaint/n:600000/fresh:16", "BM_ShownMemcpy/n:600000/waves:2"},
            {"BM_ColumnPaint/n:6048000/fresh:16", "BM_ShownMemcpy/n:6048000/waves:2"},
            {"BM_DragPaint/n:302400/plot:284/height:160", "BM_ShownMemcpy/n:302400/waves:1"},
            {"BM_DragPaint/n:302400/plot:1600/height:600", "BM_ShownMemcpy/n:302400/waves:1"},
        };
        std::printf("\n%-36s %-34s %8s %8s %5s\n", "paint", "over memcpy of", "min", "median", "runs");
        for (const auto& [paint, copy] : pairs) {
            auto a = m_times.find(paint);
            auto b = m_times.find(copy);
            if (a == m_times.end() || b == m_times.end()) continue;
            std::printf("%-44s %-34s %8.2f %8.2f %5zu\n", paint, copy, Min(a->second) / Min(b->second),
                        Median(a->second) / Median(b->second), std::min(a->second.size(), b->second.size()));
        }
    }

private:
    static double Min(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    std::map<std::string, std::vector<double>> m_times;
};

}  // namespace

// The application lives in main: a QApplication torn down by the exit handlers, after Qt's
// own globals, crashes.
int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
