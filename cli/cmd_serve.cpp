#include "cmd_serve.h"

#include "params/core/param_transfer.h"
#include "realtime/core/report_frame_scanner.h"
#include "realtime/core/report_stream_reader.h"
#include "serve/core/http_access.h"
#include "serve/core/live_hub.h"
#include "serve/core/mqtt_feed_plan.h"
#include "serve/live_pump.h"
#include "serve/live_share.h"
#include "serve/live_server.h"
#include "serve/mqtt_feed.h"

#include "device/appdata/app_settings.h"
#include "device/common/dbg_output.h"
#include "device/common/serial_ports.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

namespace {

constexpr const char* kChartLibraryFolder = "/usr/share/javascript/chart.js";
constexpr int kPortPollMs = 500;

// Error and notice lines from several threads, one whole line at a time.
class ServeLog {
public:
    explicit ServeLog(std::ostream& err) : m_err(err) {}
    void Line(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_err << "halvex8k: " << text << "\n"
              << std::flush;
    }

    void Raw(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_err << text << "\n"
              << std::flush;
    }

private:
    std::mutex m_mutex;
    std::ostream& m_err;
};

// --verbose: the library's log lines of every module as they come. The log takes one listener
// per function, so the sessions (one per module, coming and going) do not each listen.
void OnServeLogLine(void* context, const char* data, int len)
{
    std::string line(data, static_cast<size_t>(std::max(len, 0)));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    static_cast<ServeLog*>(context)->Raw(line);
}

// A stop that threads wait on with a bound.
class StopSignal {
public:
    void Raise()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_flag.store(1);
        }
        m_cv.notify_all();
    }
    const std::atomic<int>& Flag() const { return m_flag; }
    bool Raised() const { return m_flag.load() != 0; }
    // False when raised meanwhile.
    bool WaitFor(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return !m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_flag.load() != 0; });
    }

private:
    std::atomic<int> m_flag{0};
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

std::string FirstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    const std::string prefix = "halvex8k: ";
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : line;
}

// A port the system lists now, or a path (a pty, a by-id link) that exists now.
bool PortPresent(const std::string& port)
{
    if (port.find('/') != std::string::npos || port.find('\\') != std::string::npos) {
        std::error_code ec;
        return std::filesystem::exists(port, ec);
    }
    for (const auto& p : ListCliPorts())
        if (p.name == port || p.systemPath == port) return true;
    return false;
}

// Serials name the modules on the page and in the topics, so each must be one module's only.
class SerialBook {
public:
    std::string Claim(int module, std::string serial, const std::string& port)
    {
        if (serial.empty() || serial == "Unknown") serial = std::filesystem::path(port).filename().string();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto mine = m_byModule.find(module);
        if (mine != m_byModule.end() && mine->second == serial) return serial;
        std::string unique = serial;
        for (int n = 2; m_taken.count(unique); ++n) unique = serial + "-" + std::to_string(n);
        if (mine != m_byModule.end()) m_taken.erase(mine->second);
        m_taken.insert(unique);
        m_byModule[module] = unique;
        return unique;
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_taken;
    std::map<int, std::string> m_byModule;
};

LiveThresholds ThresholdsOf(const RadarOperatorConfig& config)
{
    LiveThresholds t;
    for (int g = 0; g < kRealtimeGates; ++g) {
        t.moving[g] = config.TriggerGateThreshold[g];
        t.motionless[g] = config.MotionlessHoldGateThreshold[g];
    }
    return t;
}

// One module's reader: open, read its identity and thresholds, stream until stopped or lost;
// after a loss, wait for the port to come back and open it again.
void RunModule(const CliArgs& base, const std::string& port, int module, LiveHub& hub, StopSignal& stop,
               SerialBook& serials, ServeLog& log)
{
    bool first = true;
    bool outageSaid = false;
    std::string shownSerial;
    while (!stop.Raised()) {
        if (!first) {
            hub.SetLink(module, LiveLink::Lost);
            // As the window does: the port must be there again before it is reopened.
            while (!stop.Raised() && !PortPresent(port)) stop.WaitFor(kPortPollMs);
            if (stop.Raised()) break;
            hub.SetLink(module, LiveLink::Reconnecting);
            hub.CountReconnect(module);
        }
        first = false;
        CliArgs a = base;
        a.port = port;
        a.timeoutSeconds = CLI_MAX_TIMEOUT_S;  // each request keeps its own bound
        std::ostringstream sessionErr;
        CliSession s(a, sessionErr);
        if (s.Open() != CLI_OK) {
            if (!outageSaid) log.Line(port + ": " + FirstLine(sessionErr.str()) + "; trying again while it is there");
            outageSaid = true;
            s.Close();
            hub.SetLink(module, LiveLink::Lost);
            stop.WaitFor(1000);
            continue;
        }
        RadarOperatorConfig config;
        ParamTransferControl control;
        control.stop = [&] { return stop.Raised(); };
        const ParamTransferOutcome read = ReadParamsFromDevice(s.Device(), &config, control);
        const std::string serial = serials.Claim(module, s.SerialNumber(), port);
        // A port path can come back with another module behind it (a re-plugged bench, a reused
        // pseudo-terminal): it is shown under its own serial, and said so.
        if (!shownSerial.empty() && serial != shownSerial)
            log.Line(port + ": another module answers there now, " + serial + " in place of " + shownSerial);
        shownSerial = serial;
        hub.SetIdentity(module, serial, s.Version(), config.RangeResolution);
        if (read.result == PARAM_TRANSFER_OK) hub.SetThresholds(module, ThresholdsOf(config));
        s.EndConnect();
        s.NoteModeChanged();
        if (outageSaid) log.Line(port + ": module " + serial + " is back");
        outageSaid = false;
        hub.SetLink(module, LiveLink::Connected);
        ReportFrameScanner scanner;
        scanner.SetRecordSink([&](const RealtimeRecord& r) { hub.PushRecord(module, r, scanner.Counters()); });
        ReportStreamHooks hooks;
        hooks.fetchTimeoutMs = 200;
        const ReportStreamEnd end = RunReportStream(s.Device(), stop.Flag(), scanner, nullptr, hooks);
        const bool closed = s.Close();
        if (!closed && end != ReportStreamEnd::LinkLost)
            log.Line(port + ": the module did not take its function mode back; it may still be streaming");
        if (end == ReportStreamEnd::LinkLost) {
            hub.SetLink(module, LiveLink::Lost);
            log.Line(port + ": the link to module " + serial + " was lost; reopening it when the port comes back");
            outageSaid = true;
        }
    }
}

bool ParseListen(const std::string& text, std::string* address, int* port)
{
    std::string host, portText;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find("]:");
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon) return false;
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    uint32_t p = 0;
    if (host.empty() || !ParseCliUnsigned(portText, &p) || p > 65535) return false;
    *address = host == "localhost" ? std::string("127.0.0.1") : host;
    *port = static_cast<int>(p);
    return true;
}

bool SettingsChinese()
{
    if (LoadAppSettings() != XMLLoadResult::Ok) return false;
    const char* language = GetAppConfigNode().GetAttribute("Language");
    return LocaleNameForLanguage(language ? language : "").rfind("zh-", 0) == 0;
}

// HX_MQTT_PASSWORD, or the first line of --mqtt-password-file. False with a line on err.
bool MqttPassword(const CliArgs& args, std::string* password, std::ostream& err)
{
    if (args.Has("--mqtt-password-file")) {
        std::ifstream in(args.Value("--mqtt-password-file"), std::ios::binary);
        if (!in || !std::getline(in, *password)) {
            err << "halvex8k: cannot read the MQTT password from " << args.Value("--mqtt-password-file") << "\n";
            return false;
        }
        if (!password->empty() && password->back() == '\r') password->pop_back();
        return true;
    }
    const char* env = std::getenv("HX_MQTT_PASSWORD");
    *password = env ? env : "";
    return true;
}

int RunServe(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const std::vector<std::string> ports = args.Values("--port");
    const std::vector<std::string> names = args.Values("--name");
    if (ports.empty()) {
        err << "halvex8k: serve needs at least one --port\n";
        return CLI_USAGE;
    }
    if (names.size() > ports.size()) {
        err << "halvex8k: more --name than --port (names go with the ports in order)\n";
        return CLI_USAGE;
    }
    std::set<std::string> distinct;
    for (const std::string& p : ports)
        if (!distinct.insert(p).second) {
            err << "halvex8k: --port " << p << " is given twice (a port is opened once)\n";
            return CLI_USAGE;
        }
    CliArgs base = args;
    base.verbose = false;  // one listener for all modules (below)
    if (args.Has("--baud") && (!ParseCliUnsigned(args.Value("--baud"), &base.baud) || base.baud == 0)) {
        err << "halvex8k: invalid --baud: " << args.Value("--baud") << "\n";
        return CLI_USAGE;
    }
    LiveServerOptions options;
    if (args.Has("--listen") && !ParseListen(args.Value("--listen"), &options.address, &options.port)) {
        err << "halvex8k: --listen takes ADDRESS:PORT (127.0.0.1:8642, 0.0.0.0:8642, [::1]:8642)\n";
        return CLI_USAGE;
    }
    if (args.Has("--token")) {
        options.token = args.Value("--token");
        if (!ValidAccessToken(options.token)) {
            err << "halvex8k: --token must be 16 to 128 characters of letters, digits, '.', '_', '~' and '-'\n";
            return CLI_USAGE;
        }
    } else if (!IsLoopbackAddress(options.address)) {
        options.token = MakeAccessToken();
    }
    MqttFeedOptions mqtt;
    const bool useMqtt = args.Has("--mqtt");
    if (useMqtt) {
        std::string error;
        if (!ParseMqttUrl(args.Value("--mqtt"), &mqtt.url, &error)) {
            err << "halvex8k: " << error << "\n";
            return CLI_USAGE;
        }
        if (!MqttPassword(args, &mqtt.password, err)) return CLI_FILE_ERROR;
        if (!mqtt.password.empty() && mqtt.url.user.empty()) {
            err << "halvex8k: an MQTT password needs a user in the URL (mqtt://user@host/prefix)\n";
            return CLI_USAGE;
        }
        mqtt.discovery = args.Has("--ha-discovery");
        if (args.Has("--mqtt-rate")) {
            double rate = 0;
            if (!ParseCliNumber(args.Value("--mqtt-rate"), &rate) || rate < 0.1 || rate > 20) {
                err << "halvex8k: --mqtt-rate is energies messages a second, from 0.1 to 20\n";
                return CLI_USAGE;
            }
            mqtt.energiesIntervalMs = std::llround(1000.0 / rate);
        }
    } else if (args.Has("--ha-discovery") || args.Has("--mqtt-rate") || args.Has("--mqtt-password-file")) {
        err << "halvex8k: --ha-discovery, --mqtt-rate and --mqtt-password-file go with --mqtt\n";
        return CLI_USAGE;
    }
    options.webRoot = args.Has("--web") ? args.Value("--web") : LiveWebFolder();
    options.chartRoot = kChartLibraryFolder;
    if (!std::filesystem::exists(std::filesystem::path(options.webRoot) / "index.html")) {
        err << "halvex8k: the page's files are not in " << options.webRoot << "\n";
        return CLI_FILE_ERROR;
    }
    options.chinese = SettingsChinese();

    std::unique_ptr<QCoreApplication> app;
    static int argc = 1;
    static char name[] = "halvex8k";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    InstallCliInterruptHandlers();
    ServeLog log(err);
    struct VerboseListener {
        bool on;
        ~VerboseListener()
        {
            if (on) DbgOutputDelCallback(&OnServeLogLine);
        }
    } verbose{args.verbose};
    if (args.verbose) DbgOutputAddCallback(&OnServeLogLine, &log);
    LiveHub hub;
    for (size_t i = 0; i < ports.size(); ++i) hub.AddModule(ports[i], i < names.size() ? names[i] : std::string());
    StopSignal stop;
    SerialBook serials;
    std::vector<std::thread> readers;
    int code = CLI_INTERRUPTED;
    {
        LivePump pump(hub);
        LiveServer server(hub, options);
        std::string error;
        if (!server.Start(&error)) {
            err << "halvex8k: " << error << "\n";
            return CLI_PORT_ERROR;
        }
        pump.Add([&] { server.Pump(); });
        std::unique_ptr<MqttFeed> feed;
        if (useMqtt) {
            feed = std::make_unique<MqttFeed>(hub, mqtt, [&](const std::string& line) { log.Line(line); });
            pump.Add([&] { feed->Pump(); });
        }
        const std::string host = options.address.find(':') != std::string::npos ? "[" + options.address + "]" : options.address;
        out << "serving http://" << host << ":" << server.Port() << "/"
            << (options.token.empty() ? "" : "?token=" + options.token) << "\n"
            << std::flush;
        for (size_t i = 0; i < ports.size(); ++i)
            readers.emplace_back(RunModule, std::cref(base), ports[i], static_cast<int>(i), std::ref(hub), std::ref(stop),
                                 std::ref(serials), std::ref(log));
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (CliInterrupted()) loop.quit();
        });
        watch.start(50);
        loop.exec();
        stop.Raise();
        for (std::thread& t : readers) t.join();
        readers.clear();
        if (feed) feed->Stop();
    }
    return code;
}

}  // namespace

std::vector<CliCommand> ServeCliCommands()
{
    CliCommandSyntax syntax;
    syntax.words = {"serve"};
    syntax.summary = "show modules live in a browser and feed them into MQTT (Ctrl+C ends it, exit 130)";
    syntax.talksToModule = false;
    syntax.timeoutHelp = "";
    syntax.options = {
        {"--port", "P", "a module's port (repeat for more modules)", true, true},
        {"--baud", "B", "the modules' baud rate (default 115200)"},
        {"--name", "NAME", "a module's display name, in --port order (repeatable)", false, true},
        {"--listen", "ADDR:PORT", "where the page is served (default 127.0.0.1:8642; any other address needs a token)"},
        {"--token", "T", "the token the page and its socket need (default: none on loopback, else made at start)"},
        {"--mqtt", "URL", "feed an MQTT broker: mqtt[s]://[user@]host[:port]/prefix (password: HX_MQTT_PASSWORD)"},
        {"--mqtt-password-file", "FILE", "read the MQTT password from the first line of FILE"},
        {"--mqtt-rate", "N", "energies messages a second per module (default 1)"},
        {"--ha-discovery", "", "publish retained home-automation discovery messages"},
        {"--web", "DIR", "the page's folder (default: the installed one)"},
    };
    return {{syntax, RunServe}};
}
