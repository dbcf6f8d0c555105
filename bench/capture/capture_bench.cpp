// Two 604 800-record captures (a day's slice at 7 reports a second): the simulator's room (a
// person walking in, standing, leaving, and the noise of every gate; small energies that hit
// the dB table and repeat) and random energies (every value its own), read side by side by:
//   PythonReader        the realtime bench's plain Python reader (skipped when the script or
//                       python3 is missing); manual time = the script's own decode time
//   ReplayCounters      `halvex8k replay FILE` (the capture reader, no record limit, counters)
//   ReplayDecodeDb      the same with every report decoded into its CSV row (32 dB values and
//                       the strongest gate), the work the Python reader does
//   ReplayCsv/k         `halvex8k replay FILE --csv OUT` (k: 0 scene, 1 random energies)
//   ReplayCsvNoDisk/k   the rows of one formatter on one thread to the null device
//   ReferenceCsvNoDisk/k  the same with the writer as it was before (to_chars per real)
//   PythonCsv/k         a plain Python reader writing the same CSV (py_capture_csv.py)
//   PythonCsvNumpy/k    a vectorised numpy reader writing it (py_capture_csv_numpy.py;
//                       skipped without numpy)
//   CsvSideBySide/k     5 alternating rounds of the CSV writers above and of today's writer on
//                       one thread, into the null device: minimum and median of the ratios of
//                       their times to replay --csv (and of the old writer's to today's on one
//                       thread), and whether every output, to a file, is byte for byte the same
//   PageLoader          the capture page's Load Data into its 33 series (worker thread, end
//                       message, charts filled); reports rss_over_series = the page's resident
//                       memory growth (page created and loaded) over the 33 series' bytes
//   DragRefresh         one drag step of the time window over that capture: RefreshCharts
//   ChartPaint/i        composing chart i's back buffer after a drag step (what a repaint costs)
#include "capture/core/capture_csv.h"
#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_reader.h"
#include "capture/core/capture_row.h"
#include "capture/data_process_dlg.h"
#include "reference_csv_writer.h"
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

enum DataKind { kScene = 0, kRandom = 1 };

using hxbench::RandomCapture;
using hxbench::SceneCapture;

std::string CapturePath(int kind = kScene) { return kind == kRandom ? RandomCapture() : SceneCapture(); }
const char* KindName(int kind) { return kind == kRandom ? "random energies" : "scene"; }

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
    for (auto _ : state) {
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
    for (auto _ : state) {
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
    for (auto _ : state) {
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

void ReplayCsv(benchmark::State& state)
{
    const std::string path = CapturePath(static_cast<int>(state.range(0)));
    const std::string out = TempPath("hx_capture_bench.csv");
    for (auto _ : state) {
        const CaptureCsvExport r = ExportCaptureCsv({path}, out, 7.0, kTrigger30);
        if (!r.ok || r.rows != kRecords) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    std::error_code ec;
    state.counters["csv_MB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / 1e6;
    std::filesystem::remove(out, ec);
}
BENCHMARK(ReplayCsv)->Arg(kScene)->Arg(kRandom)->Unit(benchmark::kMillisecond)->Iterations(2);

// A row as each writer takes it: the old one from the decoded row, the new one from the report.
bool WriteOneRow(CReferenceCsvWriter& writer, int64_t index, const RealtimeRecord& rec)
{
    CaptureRow row;
    DecodeCaptureRow(rec, kTrigger30, &row);
    return writer.WriteRow(index, row);
}
bool WriteOneRow(CCaptureCsvWriter& writer, int64_t index, const RealtimeRecord& rec)
{
    return writer.WriteRow(index, rec, kTrigger30);
}

// The rows of one writer (one formatter, one thread) to the null device: the formatting
// without the disk's share.
template <class Writer>
void CsvNoDisk(benchmark::State& state)
{
    const std::string path = CapturePath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::FILE* f = std::fopen("/dev/null", "wb");
        if (!f) {
            state.SkipWithError("no null device");
            return;
        }
        {
            Writer writer(f, 7.0);
            writer.WriteHeader();
            int64_t index = 0;
            ReadCaptureFile(path, [&](const RealtimeRecord& rec) { return WriteOneRow(writer, index++, rec); });
            if (!writer.Flush() || index != kRecords) state.SkipWithError("export failed");
        }
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
void ReplayCsvNoDisk(benchmark::State& state) { CsvNoDisk<CCaptureCsvWriter>(state); }
void ReferenceCsvNoDisk(benchmark::State& state) { CsvNoDisk<CReferenceCsvWriter>(state); }
BENCHMARK(ReplayCsvNoDisk)->Arg(kScene)->Arg(kRandom)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReferenceCsvNoDisk)->Arg(kScene)->Arg(kRandom)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same plain Python reader writing the same CSV (shortest round-trip reals).
void PythonCsv(benchmark::State& state)
{
    const std::string out = TempPath("hx_capture_bench_py.csv");
    RunPythonTimed(state, HX_PY_CSV, CapturePath(static_cast<int>(state.range(0))) + " " + out);
    std::error_code ec;
    std::filesystem::remove(out, ec);
}
BENCHMARK(PythonCsv)->Arg(kScene)->Arg(kRandom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void PythonCsvNumpy(benchmark::State& state)
{
    const std::string out = TempPath("hx_capture_bench_np.csv");
    RunPythonTimed(state, HX_PY_CSV_NUMPY, CapturePath(static_cast<int>(state.range(0))) + " " + out, NumpyPython());
    std::error_code ec;
    std::filesystem::remove(out, ec);
}
BENCHMARK(PythonCsvNumpy)->Arg(kScene)->Arg(kRandom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One writer on one thread, reading and writing as replay --csv did, to a file: the writer as
// it was, or today's formatter without the batches' threads.
template <class Writer>
void OneThreadExport(const std::string& input, const std::string& out)
{
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return;
    {
        Writer writer(f, 7.0);
        writer.WriteHeader();
        int64_t index = 0;
        ReadCaptureFile(input, [&](const RealtimeRecord& rec) { return WriteOneRow(writer, index++, rec); });
    }
    std::fclose(f);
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

// The five CSV writers on one capture. First every output to a file, to check they are byte
// for byte the same; then five rounds, each running the five one after another (the order
// turning each round) into the null device, so the disk's share does not hide the formatting:
// ratios of their times to replay --csv's in the same round, and the old writer's to today's
// on one thread (what a machine of one core would see).
void CsvSideBySide(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::string input = CapturePath(kind);
    const bool numpy = !NumpyPython().empty();
    constexpr int kWriters = 5;
    auto runAll = [&](int round, const std::string (&out)[kWriters], double t[kWriters]) {
        std::string why;
        for (int k = 0; k < kWriters; ++k) {
            switch ((k + round) % kWriters) {
            case 0: t[0] = Seconds([&] { ExportCaptureCsv({input}, out[0], 7.0, kTrigger30); }); break;
            case 1: t[1] = Seconds([&] { OneThreadExport<CReferenceCsvWriter>(input, out[1]); }); break;
            case 2: t[2] = RunPythonOnce("python3", HX_PY_CSV, input + " " + out[2], &why); break;
            case 3: t[3] = numpy ? RunPythonOnce(NumpyPython(), HX_PY_CSV_NUMPY, input + " " + out[3], &why) : -1.0; break;
            case 4: t[4] = Seconds([&] { OneThreadExport<CCaptureCsvWriter>(input, out[4]); }); break;
            }
        }
    };
    std::vector<double> refRatio, pyRatio, npRatio, oneThreadRatio, newMs;
    bool identical = true;
    for (auto _ : state) {
        const std::string files[kWriters] = {TempPath("hx_side_new.csv"), TempPath("hx_side_ref.csv"),
                                             TempPath("hx_side_py.csv"), TempPath("hx_side_np.csv"),
                                             TempPath("hx_side_one.csv")};
        double t[kWriters] = {0, 0, -1, -1, 0};
        runAll(0, files, t);
        identical = SameFile(files[0], files[1]) && SameFile(files[0], files[4]) &&
                    (t[2] < 0 || SameFile(files[0], files[2])) && (t[3] < 0 || SameFile(files[0], files[3]));
        std::error_code ec;
        for (const std::string& f : files) std::filesystem::remove(f, ec);
        const std::string null[kWriters] = {"/dev/null", "/dev/null", "/dev/null", "/dev/null", "/dev/null"};
        for (int round = 0; round < 5; ++round) {
            runAll(round, null, t);
            newMs.push_back(t[0] * 1000.0);
            refRatio.push_back(t[1] / t[0]);
            oneThreadRatio.push_back(t[1] / t[4]);
            if (t[2] > 0) pyRatio.push_back(t[2] / t[0]);
            if (t[3] > 0) npRatio.push_back(t[3] / t[0]);
        }
    }
    AddMinMedian(state, "replay_csv_ms", newMs);
    AddMinMedian(state, "old_writer_over_new", refRatio);
    AddMinMedian(state, "old_over_new_one_thread", oneThreadRatio);
    AddMinMedian(state, "python_over_new", pyRatio);
    AddMinMedian(state, "numpy_over_new", npRatio);
    state.counters["byte_identical"] = identical ? 1 : 0;
    state.SetLabel(KindName(kind));
}
BENCHMARK(CsvSideBySide)->Arg(kScene)->Arg(kRandom)->Unit(benchmark::kSecond)->Iterations(1);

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
    for (auto _ : state) p.Load();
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

void DragRefresh(benchmark::State& state)
{
    LoadedPage& p = Page();
    int32_t start = 0;
    for (auto _ : state) DragStep(p, &start);
}
BENCHMARK(DragRefresh)->Unit(benchmark::kMillisecond);

void ChartPaint(benchmark::State& state)
{
    LoadedPage& p = Page();
    CWaveWnd* chart = p.page.Chart(static_cast<int>(state.range(0)));
    int32_t start = 0;
    for (auto _ : state) {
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
