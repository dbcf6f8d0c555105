// One 604 800-record capture (a day's slice at 7 reports a second of the simulator's room: a
// person walking in, standing, leaving, and the noise of every gate), read side by side by:
//   PythonReader        the realtime bench's plain Python reader (skipped when the script or
//                       python3 is missing); manual time = the script's own decode time
//   ReplayCounters      `halvex8k replay FILE` (the capture reader, no record limit, counters)
//   ReplayDecodeDb      the same with every report decoded into its CSV row (32 dB values and
//                       the strongest gate), the work the Python reader does
//   ReplayCsv           `halvex8k replay FILE --csv OUT`
//   ReplayCsvNoDisk     the same rows written to the null device (formatting without the disk)
//   PythonCsv           a plain Python reader writing the same CSV (py_capture_csv.py)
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
#include "realtime/core/realtime_record.h"
#include "controls/scripted_ui_services.h"
#include "sim/sim_scene.h"
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

constexpr int kRecords = 604800;
const double kTrigger30[CAPTURE_GATES] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};

std::string CapturePath()
{
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "hx_capture_bench_604800_scene.dat";
        std::ofstream out(p, std::ios::binary);
        hxsim::RadarScene scene(12345);
        for (int i = 0; i < kRecords; ++i) {
            const uint64_t t = static_cast<uint64_t>(i) * 1000u / 7u;
            const hxsim::SceneEnergies e = scene.Sample(t);
            RealtimeRecord r;
            r.targetState = static_cast<uint8_t>(scene.PhaseAt(t) == hxsim::RadarScene::Phase::Empty ? 0 : 1);
            r.targetRange = static_cast<uint16_t>(scene.PersonRangeAt(t) * 100.0);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = e.moving[static_cast<size_t>(g)];
                r.motionless[g] = e.still[static_cast<size_t>(g)];
            }
            const std::vector<uint8_t> f = BuildReportFrame(EncodeRealtimeRecord(r));
            out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
        }
        return p.string();
    }();
    return path;
}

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

// Runs a Python script that prints a JSON object with "seconds"; that is the iteration time.
void RunPythonTimed(benchmark::State& state, const std::string& script, const std::string& args)
{
    if (!std::filesystem::exists(script) || std::system("python3 -c pass >/dev/null 2>&1") != 0) {
        state.SkipWithError("python3 or the Python script is missing");
        return;
    }
    const std::string command = "python3 " + script + " " + args;
    for (auto _ : state) {
        std::FILE* p = popen(command.c_str(), "r");
        char text[1024] = {};
        const size_t n = p ? std::fread(text, 1, sizeof text - 1, p) : 0;
        if (p) pclose(p);
        const std::string json(text, n);
        const size_t at = json.find("\"seconds\": ");
        if (at == std::string::npos) {
            state.SkipWithError("no result from the Python script");
            return;
        }
        state.SetIterationTime(std::strtod(json.c_str() + at + 11, nullptr));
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
    const std::string path = CapturePath();
    const std::string out = (std::filesystem::temp_directory_path() / "hx_capture_bench.csv").string();
    for (auto _ : state) {
        const CaptureCsvExport r = ExportCaptureCsv({path}, out, 7.0, kTrigger30);
        if (!r.ok || r.rows != kRecords) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    std::error_code ec;
    state.counters["csv_MB"] = static_cast<double>(std::filesystem::file_size(out, ec)) / 1e6;
    std::filesystem::remove(out, ec);
}
BENCHMARK(ReplayCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

// The CSV rows written to the null device: the formatting without the disk's share.
void ReplayCsvNoDisk(benchmark::State& state)
{
    const std::string path = CapturePath();
    for (auto _ : state) {
        std::FILE* f = std::fopen("/dev/null", "wb");
        if (!f) {
            state.SkipWithError("no null device");
            return;
        }
        {
            CCaptureCsvWriter writer(f, 7.0);
            writer.WriteHeader();
            CaptureRow row;
            int64_t index = 0;
            ReadCaptureFile(path, [&](const RealtimeRecord& rec) {
                DecodeCaptureRow(rec, kTrigger30, &row);
                return writer.WriteRow(index++, row);
            });
            if (!writer.Flush() || index != kRecords) state.SkipWithError("export failed");
        }
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(ReplayCsvNoDisk)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same plain Python reader writing the same CSV (shortest round-trip reals).
void PythonCsv(benchmark::State& state)
{
    const std::string out = (std::filesystem::temp_directory_path() / "hx_capture_bench_py.csv").string();
    RunPythonTimed(state, HX_PY_CSV, CapturePath() + " " + out);
    std::error_code ec;
    std::filesystem::remove(out, ec);
}
BENCHMARK(PythonCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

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
