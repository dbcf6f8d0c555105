// Chart paint costs against the frame a user sees (60 Hz, 16.7 ms). First the case of the
// capture page recording: a new report each frame, a day of samples in each of its three charts
// copied in afresh and painted. Then the wave buffer on its own (600 000 doubles into a 1 600-
// pixel plot, beside a plain copy of them) and paints of 2 000 to 6 048 000 samples a wave. The
// last table gives each paint's fastest and median repetition in milliseconds and as a share of
// the frame. Fair runs alternate the repetitions:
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
        series.resize(2 * static_cast<size_t>(n));
        second.resize(2 * static_cast<size_t>(n));
        // The same curves whatever n (three swings a screen, noise of each sample), so every
        // size paints the same picture and only the number of samples differs.
        for (size_t i = 0; i < series.size(); ++i) {
            const double t = 6.283185307179586 * 3.0 * static_cast<double>(i) / n;
            series[i] = 50.0 + 30.0 * std::sin(t) + static_cast<double>(i % 7) - 3;
            second[i] = 30.0 + 10.0 * std::sin(3.0 * t);
        }
    }
};

// The capture page recording a day (604 800 reports at 7 a second): its three charts of about
// 284 x 136 pixels, two with a constant threshold. Each frame a report has come, the view moves
// on by one sample and is copied into every chart whole (as the page does while its worker
// writes the series), and the three charts are painted: everything the interface thread does
// for the frame.
void BM_CaptureFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<PaintChart>> charts;
    for (int i = 0; i < 3; ++i) {
        charts.push_back(std::make_unique<PaintChart>(n, 284, 160));
        CWaveWnd& w = charts.back()->w;
        w.SetWholeFrames(1);
        for (auto& axis : w.m_axes) axis.coord.labelCount = 5;
        if (i < 2) w.WaveBuffer(1).ShowConstant(30.0);
        else w.SetWaveCount(1);
    }
    QImage target(charts[0]->w.size(), QImage::Format_RGB32);
    size_t at = 0;
    for ([[maybe_unused]] auto _ : state) {
        at = (at + 1) % static_cast<size_t>(n);
        for (auto& c : charts) {
            c->w.WaveBuffer(0).Append(c->series.data() + at, n);
            c->w.SetPlotDirty();
            c->w.render(&target);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["charts"] = 3;
}
BENCHMARK(BM_CaptureFrame)->ArgNames({"n"})->Arg(604800)->Unit(benchmark::kMillisecond);

void BM_MemcpySamples(benchmark::State& state)
{
    const auto& s = Signal();
    std::vector<double> dst(s.size());
    for ([[maybe_unused]] auto _ : state) {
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
    for ([[maybe_unused]] auto _ : state) {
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
    for ([[maybe_unused]] auto _ : state) {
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
    for ([[maybe_unused]] auto _ : state) {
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
    for ([[maybe_unused]] auto _ : state) {
        w.UpdateLayout();
        w.ComposeWindowImage();
        benchmark::DoNotOptimize(w.WindowImage().constBits());
    }
}
BENCHMARK(BM_LayoutWithPicture)->Unit(benchmark::kMillisecond);

// ---- painting by columns -------------------------------------------------------------------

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
    for ([[maybe_unused]] auto _ : state) {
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
BENCHMARK(BM_ColumnPaint)->ArgNames({"n", "fresh"})->Args({2000, 0})->Args({kSamples, 0})->Args({604800, 0})->Args({6048000, 0})->Args({kSamples, 16})->Args({6048000, 16})->Unit(benchmark::kMillisecond);

// The capture page's drag: each step shows another part of a caller-owned series in place and
// a constant threshold, then repaints.
void BM_DragPaint(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PaintChart c(n, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    for (auto& axis : c.w.m_axes) axis.coord.labelCount = 5;  // as the capture page labels its charts
    QImage target(c.w.size(), QImage::Format_RGB32);
    size_t at = 0;
    for ([[maybe_unused]] auto _ : state) {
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
BENCHMARK(BM_DragPaint)->ArgNames({"n", "plot", "height"})->Args({302400, 284, 160})->Args({302400, kPlotWidth, 600})->Unit(benchmark::kMillisecond);

// Prints each paint's fastest and median repetition of this run in milliseconds and as a share
// of a 60 Hz frame.
class FrameReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.time_unit == benchmark::kMillisecond)
                m_times[r.run_name.str()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        constexpr double kFrameMs = 1000.0 / 60.0;
        std::printf("\n%-48s %9s %9s %14s %5s\n", "paint", "min ms", "median ms", "of a frame", "runs");
        for (const auto& [name, times] : m_times)
            std::printf("%-48s %9.3f %9.3f %13.1f%% %5zu\n", name.c_str(), Min(times), Median(times),
                        100.0 * Median(times) / kFrameMs, times.size());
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
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
