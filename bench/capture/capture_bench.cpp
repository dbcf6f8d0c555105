// Three 604 800-record captures (a day's slice at 7 reports a second): the simulator's room (a
// person walking in, standing, leaving, and the noise of every gate; small energies that hit
// the dB table and repeat), energies uniform over 32 bits (every value its own, 16 or 17
// digits) and mixed energies (every magnitude equally often), read side by side by:
//   PythonReader        the realtime bench's plain Python reader (skipped when the script or
//                       python3 is missing); manual time = the script's own decode time
//   ReplayCounters      `halvex8k replay FILE` (the capture reader, no record limit, counters)
//   ReplayDecodeDb      the same with every report decoded into its CSV row (32 dB values and
//                       the strongest gate), the work the Python reader does
//   CsvSideBySide/k     k: 0 scene, 1 uniform, 2 mixed. 5 rounds, each running the command
//                       `halvex8k replay FILE --csv OUT` and the vectorised numpy reader and
//                       writer (py_capture_csv_numpy.py; skipped without numpy) one after the
//                       other, the order turning each round, both to a file: minimum and
//                       median of each's seconds (the command's against the budget of a
//                       second a user waits) and of their ratio, and whether the two files
//                       are byte for byte the same in every round
//   PageLoader          the capture page's Load Data into its 33 series (worker thread, end
//                       message, charts filled); reports rss_over_series = the page's resident
//                       memory growth (page created and loaded) over the 33 series' bytes
//   DragFrame           one drag step of the time window over that capture: RefreshCharts
//                       and the paint of the three charts it causes, against a 60 Hz frame
//   ChartPaint/i        composing chart i's back buffer after a drag step (what a repaint costs)
#include "capture/core/capture_reader.h"
#include "capture/core/capture_row.h"
#include "capture/data_process_dlg.h"
#include "realtime/core/realtime_record.h"
#include "controls/scripted_ui_services.h"
#include "sim/sim_scene.h"
#include "charts/wave_wnd.h"
#include "bench/support/bench_captures.h"
#include "bench/support/bench_python.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

constexpr int kRecords = 604800;
const double kTrigger30[CAPTURE_GATES] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

enum DataKind { kScene = 0,
                kUniform = 1,
                kMixed = 2 };

std::string CapturePath(int kind = kScene)
{
    return kind == kUniform ? hxbench::RandomCapture() : kind == kMixed ? hxbench::MixedCapture()
                                                                        : hxbench::SceneCapture();
}
const char* KindName(int kind) { return kind == kUniform ? "uniform energies" : kind == kMixed ? "mixed energies"
                                                                                               : "scene"; }

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

uint64_t ResidentBytes()
{
#if defined(__linux__)
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

using hxbench::NumpyPython;
using hxbench::RunPythonOnce;

// The iteration time is the script's own.
void RunPythonTimed(benchmark::State& state, const std::string& script, const std::string& args,
                    const std::string& python = "python3")
{
    for ([[maybe_unused]] auto _ : state) {
        std::string why;
        const double seconds = python.empty() ? -1.0 : RunPythonOnce(python, script, args, &why);
        if (seconds < 0) {
            state.SkipWithError(python.empty() ? "numpy is not installed" : why.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void PythonReader(benchmark::State& state) { RunPythonTimed(state, HX_PY_READER, CapturePath()); }
BENCHMARK(PythonReader)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void ReplayCounters(benchmark::State& state)
{
    const std::string path = CapturePath();
    for ([[maybe_unused]] auto _ : state) {
        const CaptureReadResult r = ReadCaptureFile(path, [](const RealtimeRecord&) { return true; });
        if (r.counters.recordsDecoded != kRecords) state.SkipWithError("wrong record count");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReplayCounters)->Unit(benchmark::kMillisecond)->Iterations(3);

void ReplayDecodeDb(benchmark::State& state)
{
    const std::string path = CapturePath();
    double dbSum = 0;
    for ([[maybe_unused]] auto _ : state) {
        CaptureRow row;
        const CaptureReadResult r = ReadCaptureFile(path, [&](const RealtimeRecord& rec) {
            DecodeCaptureRow(rec, kTrigger30, &row);
            dbSum += row.movingDb[0];
            return true;
        });
        if (r.counters.recordsDecoded != kRecords) state.SkipWithError("wrong record count");
    }
    benchmark::DoNotOptimize(dbSum);
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReplayDecodeDb)->Unit(benchmark::kMillisecond)->Iterations(3);

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// `halvex8k replay INPUT --csv OUT` as a user runs it: its seconds from start to exit, or < 0.
double ReplayCsvCommand(const std::string& input, const std::string& out)
{
    const std::string command = Quoted(HX_CLI_EXE) + " replay " + Quoted(input) + " --csv " + Quoted(out) + " >/dev/null";
    int status = -1;
    const double t = Seconds([&] { status = std::system(command.c_str()); });
    return status == 0 ? t : -1.0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
        if (x.gcount() == 0) return true;
    }
}

void AddMinMedian(benchmark::State& state, const std::string& name, std::vector<double> v)
{
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[name + "_min"] = v.front();
    state.counters[name + "_median"] = v[v.size() / 2];
}

// The command and the numpy script on one capture, five rounds, the order turning each round.
void CsvSideBySide(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string input = CapturePath(kind);
    const std::string& python = NumpyPython();
    const std::string ours = TempPath("hx_side_replay.csv"), theirs = TempPath("hx_side_numpy.csv");
    std::vector<double> command, numpy, ratio;
    bool identical = true;
    for ([[maybe_unused]] auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            double t[2] = {-1.0, -1.0};
            std::string why;
            for (int k = 0; k < 2; ++k) {
                if ((k + round) % 2 == 0) t[0] = ReplayCsvCommand(input, ours);
                else if (!python.empty()) t[1] = RunPythonOnce(python, HX_PY_CSV_NUMPY, input + " " + theirs, &why);
            }
            if (t[0] < 0) {
                state.SkipWithError("replay --csv failed");
                return;
            }
            command.push_back(t[0]);
            if (t[1] > 0) {
                numpy.push_back(t[1]);
                ratio.push_back(t[1] / t[0]);
                identical = identical && SameFile(ours, theirs);
            }
        }
    }
    std::error_code ec;
    state.counters["csv_MB"] = static_cast<double>(std::filesystem::file_size(ours, ec)) / 1e6;
    std::filesystem::remove(ours, ec);
    std::filesystem::remove(theirs, ec);
    AddMinMedian(state, "replay_csv_s", command);
    AddMinMedian(state, "numpy_s", numpy);
    AddMinMedian(state, "numpy_over_replay", ratio);
    state.counters["budget_s"] = 1.0;
    if (!numpy.empty()) state.counters["byte_identical"] = identical ? 1 : 0;
    state.SetLabel(std::string(KindName(kind)) + (python.empty() ? ", numpy not installed" : ""));
}
BENCHMARK(CsvSideBySide)->Arg(kScene)->Arg(kUniform)->Arg(kMixed)->Unit(benchmark::kSecond)->Iterations(1);

// The page with the capture loaded, shared by the page benchmarks.
struct LoadedPage {
    QWidget parent;
    CDataProcessDlg page;
    CScriptedUiServices ui;
    std::unique_ptr<CScopedUiServices> scope;
    uint64_t rssBefore = 0;

    LoadedPage()
    {
        scope = std::make_unique<CScopedUiServices>(&ui);
        parent.resize(852, 440);
        rssBefore = ResidentBytes();
        page.Create(&parent);
        page.resize(680, 432);
        parent.show();
        page.show();
        page.findChild<QLineEdit*>(QStringLiteral("4003"))->setText(QStringLiteral("86400"));
    }
    void Load()
    {
        ui.QueueDialogAnswer(QString::fromStdString(CapturePath()));
        page.OnLoadButton();
        while (page.IsCapturing()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }
};

LoadedPage& Page()
{
    static LoadedPage* page = [] {
        auto* p = new LoadedPage;
        p->Load();
        return p;
    }();
    return *page;
}

void PageLoader(benchmark::State& state)
{
    CapturePath();
    LoadedPage& p = Page();  // the first load (page creation included) sets the memory figure
    const uint64_t rssLoaded = ResidentBytes();
    for ([[maybe_unused]] auto _ : state) p.Load();
    if (p.page.Series().Count() != kRecords) state.SkipWithError("not every record loaded");
    state.SetItemsProcessed(state.iterations() * kRecords);
    const double series = static_cast<double>(p.page.Series().Bytes());
    state.counters["series_MB"] = series / 1e6;
    state.counters["rss_growth_MB"] = static_cast<double>(rssLoaded - p.rssBefore) / 1e6;
    state.counters["rss_over_series"] = static_cast<double>(rssLoaded - p.rssBefore) / series;
}
BENCHMARK(PageLoader)->Unit(benchmark::kMillisecond)->Iterations(2);

// Half the capture in view, moved by a few hundred records per step.
void DragStep(LoadedPage& p, int32_t* start)
{
    const int32_t n = kRecords / 2;
    *start = (*start + 317) % (kRecords - n);
    p.page.SetView({*start, *start + n});
    p.page.RefreshCharts();
}

// A drag step as the user sees it: the new view into the three charts (RefreshCharts only
// marks them for painting) and the paint of all three, against a 60 Hz frame.
void DragFrame(benchmark::State& state)
{
    LoadedPage& p = Page();
    int32_t start = 0;
    for ([[maybe_unused]] auto _ : state) {
        DragStep(p, &start);
        for (int i = 0; i < 3; ++i) p.page.Chart(i)->ComposeWindowImage();
    }
    state.counters["frame_budget_ms"] = 1000.0 / 60.0;
}
BENCHMARK(DragFrame)->Unit(benchmark::kMillisecond);

void ChartPaint(benchmark::State& state)
{
    LoadedPage& p = Page();
    CWaveWnd* chart = p.page.Chart(static_cast<int>(state.range(0)));
    int32_t start = 0;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        DragStep(p, &start);
        state.ResumeTiming();
        chart->ComposeWindowImage();
    }
    state.counters["plot_px"] = chart->m_plotRect.Width();
}
BENCHMARK(ChartPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
