// The stream core on a generated 604 800-record capture (85 MB, one day at 7 frames/s) side by
// side with a plain Python find-and-struct reader of the same file, a vectorised numpy reader
// (when numpy is installed) and a bare header scan of the same bytes; then the realtime page
// against a paced simulated module at 7 and at 654 frames/s (921 600 baud), with the interface
// thread's and the whole process's CPU share. The summary compares the minimum and the median
// of each one's repetitions.
//
//   hx_realtime_bench [--benchmark_filter=...]   (HX_BENCH_PAGE_SECONDS, default 30)
#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "realtime/object_info_dlg.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"
#include "controls/scripted_ui_services.h"
#include "resources/ui_language.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#if defined(__unix__)
#include <time.h>
#endif

namespace fs = std::filesystem;

namespace {

// Measures two things: how fast the stream core decodes a stored capture, and whether the page
// keeps up with a live stream. The decoding benchmarks share the bytes from Capture, which also
// writes them to disk for the Python readers, and the readers' results must agree with CoreDecode
// before their times mean anything. Each decoding pass adds its seconds to g_seconds, from which
// main prints the ratios after all benchmarks have run. The page benchmark stands apart: it runs a
// real event loop and counts records rather than comparing times.
constexpr size_t kRecords = 604800;
constexpr size_t kBlock = 4096;

// The benchmark library reports an average over the passes, so the single times are kept here for
// the minimum and median. The names must match those given to compare in main.
std::map<std::string, std::vector<double>> g_seconds;  // seconds of every pass, by name

double Minimum(std::vector<double> v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
// An even count averages the two middle values: 1, 2, 4 and 8 give 3. The list is taken by value,
// so sorting leaves the recorded order alone.
double Median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
}

// What a reader must reproduce to count as having decoded the same capture: the number of records,
// the sum of the moving and motionless dB values over all gates, and the sum of the ranges in
// metres.
struct Summary {
    uint64_t records = 0;
    double dbSum = 0;
    double rangeSum = 0;
};

fs::path Folder()
{
    // Made on first use and then fixed for the process. The process id in the name keeps
    // simultaneous runs out of each other's files.
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("hx_realtime_bench_" + std::to_string(::getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A capture of a person coming and going: varied states, ranges and energies.
const std::vector<uint8_t>& Capture()
{
    // Built once, on the first call, so callers must fetch it before they start timing. The vector
    // and capture.dat hold the same bytes.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        out.reserve(kRecords * kRealtimeFrameSize);
        uint32_t x = 12345;
        // A linear congruential generator on unsigned 32-bit arithmetic, where overflow wraps by
        // definition. With its fixed seed, every run decodes the same values.
        auto next = [&] { return x = x * 1664525u + 1013904223u; };
        for (size_t i = 0; i < kRecords; ++i) {
            RealtimeRecord r;
            // The state changes every 700 records, which is 100 s at 7 frames/s: records 0 to 699
            // have state 0, 700 to 1399 state 1, 1400 to 2099 state 2, and then 0 again.
            r.targetState = static_cast<uint8_t>((i / 700) % 3);
            r.targetRange = static_cast<uint16_t>(next() % 1000);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = static_cast<int32_t>(next() % 2000000);
                // The offset gives values from -1000 to 1998999, so the dB conversion also meets
                // zero and negative energies.
                r.motionless[g] = static_cast<int32_t>(next() % 2000000) - 1000;
            }
            const std::vector<uint8_t> frame = BuildReportFrame(EncodeRealtimeRecord(r));
            out.insert(out.end(), frame.begin(), frame.end());
        }
        std::ofstream(Folder() / "capture.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return out;
    }();
    return bytes;
}

// Decodes the whole capture through the scanner and sums the results in the record sink. The sink
// holds a reference to the local summary, which is sound because the scanner does not outlive this
// call.
Summary CoreDecode(const std::vector<uint8_t>& bytes)
{
    Summary s;
    ReportFrameScanner scanner;
    scanner.SetLogBadTailers(false);
    scanner.SetRecordSink([&](const RealtimeRecord& r) {
        double moving[kRealtimeGates];
        double motionless[kRealtimeGates];
        EnergiesToDb(r.moving, moving);
        EnergiesToDb(r.motionless, motionless);
        for (int g = 0; g < kRealtimeGates; ++g) s.dbSum += moving[g] + motionless[g];
        s.rangeSum += RangeMetres(r);
        ++s.records;
    });
    // Blocks are fed without regard to frame boundaries, as a serial read would deliver them. With
    // 141-byte frames the first block holds 29 whole frames and 7 bytes of the next, so the
    // scanner has to carry a partial frame from one call to the next. The last block is cut to the
    // bytes that remain.
    for (size_t p = 0; p < bytes.size(); p += kBlock) scanner.Feed(bytes.data() + p, std::min(kBlock, bytes.size() - p));
    return s;
}

// A lower bound for any reader: it looks for the four header bytes and neither checks nor decodes
// what follows them.
size_t BareHeaderScan(const std::vector<uint8_t>& bytes)
{
    size_t headers = 0;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    while (end - p >= 4) {
        // Leaving the last 3 bytes out of the search guarantees that a match has three bytes after
        // it. With 4 bytes left, only the first is searched, and p[3] is then the last valid byte.
        p = static_cast<const uint8_t*>(std::memchr(p, 0xF4, static_cast<size_t>(end - p - 3)));
        if (!p) break;
        if (p[1] == 0xF3 && p[2] == 0xF2 && p[3] == 0xF1) ++headers;
        ++p;
    }
    return headers;
}

void BM_StreamCoreDecode(benchmark::State& state)
{
    const auto& bytes = Capture();
    Summary s;
    for ([[maybe_unused]] auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s = CoreDecode(bytes);
        benchmark::DoNotOptimize(s);
        g_seconds["core"].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    if (s.records != kRecords) state.SkipWithError("not every record decoded");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["records"] = static_cast<double>(s.records);
}
BENCHMARK(BM_StreamCoreDecode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareHeaderScan(benchmark::State& state)
{
    const auto& bytes = Capture();
    size_t n = 0;
    for ([[maybe_unused]] auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        n = BareHeaderScan(bytes);
        benchmark::DoNotOptimize(n);
        g_seconds["scan"].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["headers"] = static_cast<double>(n);
}
BENCHMARK(BM_BareHeaderScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A Python reader in its own process; its own timing (file read and scan, not start-up).
void RunPythonReader(benchmark::State& state, const std::string& interpreter, const char* script, const char* name)
{
    const auto& bytes = Capture();
    const Summary core = CoreDecode(bytes);
    const std::string command = interpreter + " '" + script + "' '" + (Folder() / "capture.dat").string() + "'";
    for ([[maybe_unused]] auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("python3 did not start");
            return;
        }
        std::string text;
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe)) text += buf;
        if (::pclose(pipe) != 0) {
            state.SkipWithError("the Python reader failed");
            return;
        }
        const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        const double seconds = j["seconds"].toDouble();
        state.SetIterationTime(seconds);
        g_seconds[name].push_back(seconds);
        // Same file, same answers: every record and the same dB values.
        if (static_cast<uint64_t>(j["records"].toInteger()) != core.records ||
            std::fabs(j["db_sum"].toDouble() - core.dbSum) > 1e-9 * std::fabs(core.dbSum) ||
            std::fabs(j["range_sum_m"].toDouble() - core.rangeSum) > 1e-6 * std::fabs(core.rangeSum))
            state.SkipWithError("the Python reader and the stream core disagree");
        state.counters["records"] = j["records"].toDouble();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_PythonReader(benchmark::State& state) { RunPythonReader(state, "python3", HX_PY_READER, "python"); }
BENCHMARK(BM_PythonReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The first interpreter on the path that has numpy ("" when none has).
std::string NumpyInterpreter()
{
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        // Only the exit status matters, so the import's output and error text are thrown away.
        const std::string probe = std::string(candidate) + " -c 'import numpy' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) return candidate;
    }
    return {};
}

void BM_NumpyReader(benchmark::State& state)
{
    static const std::string interpreter = NumpyInterpreter();
    if (interpreter.empty()) {
        state.SkipWithError("numpy is not installed");
        for ([[maybe_unused]] auto _ : state) {
        }
        return;
    }
    RunPythonReader(state, interpreter, HX_NP_READER, "numpy");
}
BENCHMARK(BM_NumpyReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Seconds of processor time on the given clock: 2 s and 500000000 ns give 2.5. Where the clocks
// are not available the result is 0.
double CpuSeconds(int clock)
{
#if defined(__unix__)
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
#else
    (void)clock;
    return 0.0;
#endif
}
// Counts the calling thread only, so it has to be called on the interface thread to measure the
// page.
double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

// The page shown against a paced simulated module for HX_BENCH_PAGE_SECONDS: records decoded
// against the frames in the raw capture file, and the interface thread's CPU share.
void BM_PageKeepsUp(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    const double seconds = qEnvironmentVariableIsSet("HX_BENCH_PAGE_SECONDS")
                               ? qEnvironmentVariable("HX_BENCH_PAGE_SECONDS").toDouble()
                               : 30.0;
    for ([[maybe_unused]] auto _ : state) {
        const fs::path home = Folder() / ("page_" + std::to_string(fps));
        fs::remove_all(home);
        fs::create_directories(home);
        std::ofstream(home / "appConfig.xml") << "<AppConfig><ObjectInfo RadarDataFPS=\"" << fps << "\"/></AppConfig>";
        SetProgramHome(home.string());
        LoadAppSettings();
        CScriptedUiServices ui;
        CScopedUiServices scope(&ui);
        hxsim::SimOptions options;
        options.frameRateHz = fps;
        options.pace = true;
        options.baud = 921600;
        const int port = RegisterInProcessSimulatorPort("bench-page-" + std::to_string(fps), options);
        IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
        QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 921600, 8, 0, 0, 2, 0, 1, 1, 500, 150);
        RadarOperatorConfig config;
        uint64_t decoded = 0;
        std::string file;
        double cpu = 0;
        double processCpu = 0;
        {
            QWidget parent;
            parent.resize(852, 440);
            CObjectInfoDlg page;
            page.SetDevice(dev, &config);
            page.Create(&parent);
            parent.show();
            page.show();
            const double cpu0 = ThreadCpuSeconds();
            const double process0 = ProcessCpuSeconds();
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            cpu = ThreadCpuSeconds() - cpu0;
            processCpu = ProcessCpuSeconds() - process0;
            // The module falls silent first, so every frame it sent has arrived when the page stops.
            WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropByteRate = 1.0; });
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
            page.hide();
            decoded = page.RecordsDecoded();
            file = page.CaptureFilePath();
        }
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterInProcessSimulatorPort(port);
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ReportScanResult sent = ScanReportStream(bytes.data(), bytes.size());
        state.SetIterationTime(seconds);
        state.counters["fps_nominal"] = fps;
        state.counters["frames_received"] = static_cast<double>(sent.records.size());
        state.counters["records_decoded"] = static_cast<double>(decoded);
        state.counters["decoded_per_s"] = decoded / seconds;
        state.counters["ui_cpu_share_pct"] = 100.0 * cpu / seconds;
        // The simulator runs in this process too (its pacing and report building).
        state.counters["process_cpu_share_pct"] = 100.0 * processCpu / seconds;
        state.counters["lost_records"] = static_cast<double>(sent.records.size()) - static_cast<double>(decoded);
        SetProgramHome("");
    }
}
BENCHMARK(BM_PageKeepsUp)->Arg(7)->Arg(654)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    // QApplication reads the platform when it is constructed, so the default has to be set first.
    // Offscreen lets the page run without a display, and a value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProcessPreferredUILanguages({"en-US"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Ratios of the minimum and of the median of each one's repetitions, side by side.
    const auto compare = [](const char* what, const char* a, const char* b) {
        // A benchmark that was filtered out or skipped leaves no times, and its comparison is then
        // left out. Using count also avoids creating an empty entry.
        if (!g_seconds.count(a) || !g_seconds.count(b)) return;
        const auto& x = g_seconds[a];
        const auto& y = g_seconds[b];
        // The second time is divided by the first: 0.5 s against 2 s prints 4.00x, so a value
        // above 1 means the first was faster.
        std::printf("%s: minimum %.2fx (%.3f s against %.3f s), median %.2fx (%.3f s against %.3f s), %zu and %zu runs\n",
                    what, Minimum(y) / Minimum(x), Minimum(x), Minimum(y), Median(y) / Median(x), Median(x), Median(y),
                    x.size(), y.size());
    };
    compare("stream core against the plain Python reader (times faster)", "core", "python");
    compare("stream core against the numpy reader (times faster)", "core", "numpy");
    compare("bare header scan against the stream core (core takes this many times the scan)", "scan", "core");
    std::error_code ec;
    // Done last, since the capture and the page folders lie in here. With the error code, a failed
    // removal does not throw and the exit status stays 0.
    fs::remove_all(Folder(), ec);
    return 0;
}
