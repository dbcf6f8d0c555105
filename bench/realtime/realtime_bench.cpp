// The stream core on a generated 604 800-record capture (85 MB, one day at 7 frames/s) side by
// side with a plain Python find-and-struct reader of the same file and with a bare header scan
// of the same bytes; then the realtime page against a paced simulated module at 7 and at 654
// frames/s (921 600 baud), with the interface thread's CPU share.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#if defined(__unix__)
#include <time.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr size_t kRecords = 604800;
constexpr size_t kBlock = 4096;

std::map<std::string, double> g_seconds;  // mean seconds per pass, by name

struct Summary {
    uint64_t records = 0;
    double dbSum = 0;
    double rangeSum = 0;
};

fs::path Folder()
{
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
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        out.reserve(kRecords * kRealtimeFrameSize);
        uint32_t x = 12345;
        auto next = [&] { return x = x * 1664525u + 1013904223u; };
        for (size_t i = 0; i < kRecords; ++i) {
            RealtimeRecord r;
            r.targetState = static_cast<uint8_t>((i / 700) % 3);
            r.targetRange = static_cast<uint16_t>(next() % 1000);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = static_cast<int32_t>(next() % 2000000);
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
    for (size_t p = 0; p < bytes.size(); p += kBlock) scanner.Feed(bytes.data() + p, std::min(kBlock, bytes.size() - p));
    return s;
}

size_t BareHeaderScan(const std::vector<uint8_t>& bytes)
{
    size_t headers = 0;
    const uint8_t* p = bytes.data();
    const uint8_t* end = p + bytes.size();
    while (end - p >= 4) {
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
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s = CoreDecode(bytes);
        benchmark::DoNotOptimize(s);
    }
    g_seconds["core"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / state.iterations();
    if (s.records != kRecords) state.SkipWithError("not every record decoded");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["records"] = static_cast<double>(s.records);
}
BENCHMARK(BM_StreamCoreDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareHeaderScan(benchmark::State& state)
{
    const auto& bytes = Capture();
    size_t n = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        n = BareHeaderScan(bytes);
        benchmark::DoNotOptimize(n);
    }
    g_seconds["scan"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / state.iterations();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["headers"] = static_cast<double>(n);
}
BENCHMARK(BM_BareHeaderScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The Python reader in its own process; its own timing (file read and scan, not start-up).
void BM_PythonReader(benchmark::State& state)
{
    const auto& bytes = Capture();
    const Summary core = CoreDecode(bytes);
    const std::string command = "python3 '" HX_PY_READER "' '" + (Folder() / "capture.dat").string() + "'";
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("python3 did not start");
            return;
        }
        std::string text;
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe)) text += buf;
        if (::pclose(pipe) != 0) {
            state.SkipWithError("python3 reader failed");
            return;
        }
        const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
        const double seconds = j["seconds"].toDouble();
        state.SetIterationTime(seconds);
        g_seconds["python"] = seconds;
        // Same file, same answers: every record and the same dB values.
        if (static_cast<uint64_t>(j["records"].toInteger()) != core.records ||
            std::fabs(j["db_sum"].toDouble() - core.dbSum) > 1e-9 * std::fabs(core.dbSum) ||
            std::fabs(j["range_sum_m"].toDouble() - core.rangeSum) > 1e-6 * std::fabs(core.rangeSum))
            state.SkipWithError("the Python reader and the stream core disagree");
        state.counters["records"] = j["records"].toDouble();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PythonReader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

double ThreadCpuSeconds()
{
#if defined(__unix__)
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
#else
    return 0.0;
#endif
}

// The page shown against a paced simulated module for HX_BENCH_PAGE_SECONDS: records decoded
// against the frames in the raw capture file, and the interface thread's CPU share.
void BM_PageKeepsUp(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    const double seconds = qEnvironmentVariableIsSet("HX_BENCH_PAGE_SECONDS")
                               ? qEnvironmentVariable("HX_BENCH_PAGE_SECONDS").toDouble()
                               : 30.0;
    for (auto _ : state) {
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
        {
            QWidget parent;
            parent.resize(852, 440);
            CObjectInfoDlg page;
            page.SetDevice(dev, &config);
            page.Create(&parent);
            parent.show();
            page.show();
            const double cpu0 = ThreadCpuSeconds();
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            cpu = ThreadCpuSeconds() - cpu0;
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
        SetProgramHome("");
    }
}
BENCHMARK(BM_PageKeepsUp)->Arg(7)->Arg(654)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProcessPreferredUILanguages({"en-US"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds.count("core") && g_seconds.count("python"))
        std::printf("stream core is %.1fx as fast as the Python reader (%.3f s against %.3f s)\n",
                    g_seconds["python"] / g_seconds["core"], g_seconds["core"], g_seconds["python"]);
    if (g_seconds.count("core") && g_seconds.count("scan"))
        std::printf("stream core takes %.2fx the time of a bare header scan (%.3f s against %.3f s)\n",
                    g_seconds["core"] / g_seconds["scan"], g_seconds["core"], g_seconds["scan"]);
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
