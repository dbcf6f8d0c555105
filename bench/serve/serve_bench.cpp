// halvex8k serve under load: four simulated modules at their top rate (80 reports a second,
// what 115200 baud carries) served to ten WebSocket clients and to an MQTT broker at once
// (Debian's mosquitto, started by tools/mqtt_server). Reports the tool's share of a core
// (its whole process, from /proc) and the delay from a report's arrival in the tool to its
// message at a client (the message's t is the arrival; both clocks are this machine's, so
// the delay has the millisecond's resolution), median and 99th percentile, for the sockets
// and for MQTT's energies. HX_BENCH_SERVE_SECONDS (default 20) is the measured time.
#include <benchmark/benchmark.h>

#include "bench/support/bench_cpu.h"

#include "sim/pty_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebSocket>

#include <mosquitto.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

int64_t EpochMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

std::string Script(const char* verb, const std::string& dir)
{
    QProcess p;
    p.start("bash", {HX_SOURCE_DIR "/tools/mqtt_server", verb, QString::fromStdString(dir)});
    p.waitForFinished(30000);
    return p.readAllStandardOutput().trimmed().toStdString();
}

void Pump(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Subscriber {
    std::mutex mutex;
    std::vector<double> delays;
    bool measuring = false;
};

void BM_ServeFourModulesTenClientsAndMqtt(benchmark::State& state)
{
    int argc = 1;
    char name[] = "hx_serve_bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const char* env = std::getenv("HX_BENCH_SERVE_SECONDS");
    const double seconds = env ? std::strtod(env, nullptr) : 20.0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("hx_serve_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string url = Script("start", (folder / "broker").string());

    std::vector<std::unique_ptr<hxsim::PtySimulatorServer>> sims;
    QStringList args = {"serve", "--listen", "127.0.0.1:0", "--mqtt", QString::fromStdString(url + "/bench")};
    for (int i = 0; i < 4; ++i) {
        hxsim::SimOptions o;
        o.serialNumber = "BENCH-" + std::to_string(i);
        o.frameRateHz = 80;
        o.pace = true;
        o.baud = 115200;
        o.seed = static_cast<uint32_t>(i + 1);
        sims.push_back(std::make_unique<hxsim::PtySimulatorServer>(o));
        std::string error;
        if (!sims.back()->Start(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        args << "--port" << QString::fromStdString(sims.back()->DevicePath());
    }
    QProcess tool;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HALVEX8K_HOME", QString::fromStdString((folder / "home").string()));
    tool.setProcessEnvironment(e);
    tool.start(HX_HALVEX8K_EXE, args);
    std::string out;
    int port = 0;
    for (int i = 0; i < 200 && !port; ++i) {
        tool.waitForReadyRead(100);
        out += tool.readAllStandardOutput().toStdString();
        const size_t at = out.find("serving http://127.0.0.1:");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) port = std::stoi(out.substr(at + 25));
    }
    if (!port) {
        state.SkipWithError("serve did not start");
        return;
    }

    bool measuring = false;
    std::vector<double> wsDelays;
    uint64_t wsMessages = 0;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(std::make_unique<QWebSocket>());
        QObject::connect(clients.back().get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
            if (!measuring) return;
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (!o.contains("t")) return;
            wsDelays.push_back(static_cast<double>(EpochMs()) - o["t"].toDouble());
            ++wsMessages;
        });
        clients.back()->open(QUrl(QString("ws://127.0.0.1:%1/live").arg(port)));
    }
    Subscriber sub;
    mosquitto_lib_init();
    mosquitto* mosq = mosquitto_new(nullptr, true, &sub);
    mosquitto_connect_callback_set(mosq, [](mosquitto* m, void*, int) { mosquitto_subscribe(m, nullptr, "bench/+/energies", 0); });
    mosquitto_message_callback_set(mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
        auto* s = static_cast<Subscriber*>(self);
        const QJsonObject o = QJsonDocument::fromJson(QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen)).object();
        std::lock_guard<std::mutex> lock(s->mutex);
        if (s->measuring) s->delays.push_back(static_cast<double>(EpochMs()) - o["t"].toDouble());
    });
    mosquitto_connect(mosq, "127.0.0.1", std::stoi(url.substr(url.rfind(':') + 1)), 10);
    mosquitto_loop_start(mosq);
    Pump(3000);  // modules streaming, clients connected

    double cpu = 0, wall = 0;
    for ([[maybe_unused]] auto _ : state) {
        measuring = true;
        {
            std::lock_guard<std::mutex> lock(sub.mutex);
            sub.measuring = true;
        }
        const double cpu0 = hxbench::CpuSecondsOf("/proc/" + std::to_string(tool.processId()) + "/stat");
        const auto t0 = std::chrono::steady_clock::now();
        Pump(static_cast<int>(seconds * 1000));
        cpu = hxbench::CpuSecondsOf("/proc/" + std::to_string(tool.processId()) + "/stat") - cpu0;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        measuring = false;
        std::lock_guard<std::mutex> lock(sub.mutex);
        sub.measuring = false;
    }
    state.counters["tool_cpu_pct_of_a_core"] = 100.0 * cpu / wall;
    state.counters["ws_messages_per_s"] = static_cast<double>(wsMessages) / wall;
    state.counters["ws_delay_median_ms"] = Quantile(wsDelays, 0.5);
    state.counters["ws_delay_p99_ms"] = Quantile(wsDelays, 0.99);
    {
        std::lock_guard<std::mutex> lock(sub.mutex);
        state.counters["mqtt_energies_per_s"] = static_cast<double>(sub.delays.size()) / wall;
        state.counters["mqtt_delay_median_ms"] = Quantile(sub.delays, 0.5);
        state.counters["mqtt_delay_p99_ms"] = Quantile(sub.delays, 0.99);
    }
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
    clients.clear();
    tool.terminate();
    tool.waitForFinished(20000);
    for (auto& s : sims) s->Stop();
    Script("stop", (folder / "broker").string());
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ServeFourModulesTenClientsAndMqtt)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
