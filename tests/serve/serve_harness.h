// What the end-to-end tests of `halvex8k serve` share: the tool as a child process, simulated
// modules on ptys (reachable through a link the test re-points when a module comes back),
// raw HTTP requests, an MQTT subscriber and bounded waits that keep Qt's events moving.
#pragma once

#include "realtime/core/realtime_record.h"
#include "sim/pty_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>

#include <mosquitto.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace hxserve {

using namespace std::chrono_literals;

// WaitUntil with Qt's events delivered meanwhile (sockets of this process).
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds bound = std::chrono::seconds(15))
{
    return hxtest::WaitUntil(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return pred();
        },
        bound);
}

// One simulated module on a pty, known to the tool by a link in the test's folder.
class SimModule {
public:
    SimModule(const std::filesystem::path& folder, const std::string& serial, int frameRateHz = 20)
        : m_link(folder / ("module-" + serial))
    {
        m_options.serialNumber = serial;
        m_options.frameRateHz = frameRateHz;
        m_options.seed = static_cast<uint32_t>(std::hash<std::string>()(serial));  // each its own scene
        m_options.onReport = [this](const std::vector<uint8_t>& payload) {
            RealtimeRecord r;
            if (!DecodeRealtimeRecord(payload.data(), payload.size(), &r)) return;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ranges.insert(r.targetRange);
            m_states.insert(PresenceState(r.targetState));
        };
        Start();
    }
    ~SimModule() { m_server->Stop(); }
    void Start()
    {
        m_server = std::make_unique<hxsim::PtySimulatorServer>(m_options);
        std::string error;
        if (!m_server->Start(&error)) throw std::runtime_error(error);
        std::error_code ec;
        std::filesystem::remove(m_link, ec);
        std::filesystem::create_symlink(m_server->DevicePath(), m_link);
    }
    // Another module behind the same port path next time it starts.
    void SetSerial(const std::string& serial) { m_options.serialNumber = serial; }
    // The module goes away: the tool sees a hang-up and the port is gone.
    void Drop()
    {
        std::error_code ec;
        std::filesystem::remove(m_link, ec);
        m_server->DropLink();
    }
    std::string Port() const { return m_link.string(); }
    hxsim::PtySimulatorServer& Server() { return *m_server; }
    // Whether the module sent a record with this range (cm) / state.
    bool SentRange(uint16_t cm)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ranges.count(cm) != 0;
    }
    bool SentState(int state)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_states.count(state) != 0;
    }
    // Left as the window leaves it: function mode, out of command mode.
    bool Closed()
    {
        bool closed = false;
        m_server->WithSimulator([&](hxsim::ModuleSimulator& m) { closed = m.FunctionMode() == 100 && !m.InCommandMode(); });
        return closed;
    }

private:
    std::filesystem::path m_link;
    hxsim::SimOptions m_options;
    std::unique_ptr<hxsim::PtySimulatorServer> m_server;
    std::mutex m_mutex;
    std::set<uint16_t> m_ranges;
    std::set<int> m_states;
};

// `halvex8k serve ...` as a child process.
class ServeProcess {
public:
    // settingsLanguage: the settings file's Language ("CHS", "ENG"); none when empty.
    explicit ServeProcess(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                          const std::string& settingsLanguage = {})
    {
        if (!settingsLanguage.empty())
            std::ofstream(m_home.path() / "appConfig.xml") << "<?xml version=\"1.0\"?>\n<AppConfig Language=\""
                                                           << settingsLanguage << "\"/>\n";
        QStringList list = {"serve"};
        for (const std::string& a : args) list << QString::fromStdString(a);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HALVEX8K_HOME", QString::fromStdString(m_home.str()));
        for (const auto& [k, v] : env) e.insert(QString::fromStdString(k), QString::fromStdString(v));
        m_process.setProcessEnvironment(e);
        m_process.start(HX_HALVEX8K_EXE, list);
    }
    ~ServeProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Waits for the "serving http://..." line; false when it never came.
    bool Ready()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            m_out += m_process.readAllStandardOutput().toStdString();
            const size_t at = m_out.find("serving http://");
            const size_t end = at == std::string::npos ? at : m_out.find('\n', at);
            if (end != std::string::npos) {
                m_url = m_out.substr(at + 8, end - at - 8);
                const size_t colon = m_url.find(':', 7);
                m_port = std::stoi(m_url.substr(colon + 1));
                const size_t q = m_url.find("?token=");
                if (q != std::string::npos) m_token = m_url.substr(q + 7);
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    int Port() const { return m_port; }
    const std::string& Url() const { return m_url; }
    const std::string& Token() const { return m_token; }
    qint64 Pid() const { return m_process.processId(); }
    // SIGTERM (as Ctrl+C), or SIGKILL; then the exit code (-1 when it did not end in time).
    int Stop(bool kill = false)
    {
        if (m_process.state() != QProcess::NotRunning) {
            if (kill)
                m_process.kill();
            else
                m_process.terminate();
        }
        return Wait();
    }
    // The exit code once it ends by itself (-9 when a signal ended it, -1 when not in time).
    int Wait()
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(20000)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -9;
    }
    std::string Err()
    {
        m_err += m_process.readAllStandardError().toStdString();
        return m_err;
    }
    bool Running() const { return m_process.state() == QProcess::Running; }
    // Resident memory of the tool in kB (Linux), 0 when unknown.
    long RssKb() const
    {
        std::ifstream status("/proc/" + std::to_string(m_process.processId()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }

private:
    TempFolder m_home;
    QProcess m_process;
    std::string m_out, m_err, m_url, m_token;
    int m_port = 0;
};

struct HttpReply {
    int status = 0;  // 0: no answer
    std::string head, body;
};

// Sends raw bytes to the tool and reads the answer until the tool closes the connection.
inline HttpReply RawHttp(int port, const std::string& bytes, int boundMs = 5000)
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    HttpReply r;
    if (!s.waitForConnected(boundMs)) return r;
    s.write(bytes.data(), static_cast<qint64>(bytes.size()));
    s.waitForBytesWritten(boundMs);
    std::string all;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < deadline && s.state() == QAbstractSocket::ConnectedState) {
        s.waitForReadyRead(50);
        all += s.readAll().toStdString();
    }
    all += s.readAll().toStdString();
    const size_t split = all.find("\r\n\r\n");
    r.head = all.substr(0, split);
    if (split != std::string::npos) r.body = all.substr(split + 4);
    if (all.rfind("HTTP/1.1 ", 0) == 0) r.status = std::stoi(all.substr(9, 3));
    return r;
}

inline HttpReply Get(int port, const std::string& target, const std::string& extraHeaders = {})
{
    return RawHttp(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extraHeaders +
                             "Connection: close\r\n\r\n");
}

// /api/modules as JSON objects by serial.
inline std::map<std::string, QJsonObject> Modules(int port, const std::string& query = {})
{
    std::map<std::string, QJsonObject> out;
    const HttpReply r = Get(port, "/api/modules" + query);
    for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).array())
        out[v.toObject()["serial"].toString().toStdString()] = v.toObject();
    return out;
}

struct MqttReceived {
    std::string topic, payload;
    bool retained;
};

// A subscriber on its own libmosquitto thread, keeping every message it receives.
class MqttSubscriber {
public:
    MqttSubscriber(int port, const std::vector<std::string>& filters, const std::string& user = {},
                   const std::string& password = {})
        : m_filters(filters)
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(nullptr, true, this);
        if (!user.empty()) mosquitto_username_pw_set(m_mosq, user.c_str(), password.c_str());
        mosquitto_connect_callback_set(m_mosq, [](mosquitto* m, void* self, int rc) {
            if (rc) return;
            auto* s = static_cast<MqttSubscriber*>(self);
            for (const std::string& f : s->m_filters) mosquitto_subscribe(m, nullptr, f.c_str(), 1);
            s->m_connected = true;
        });
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* msg) {
            auto* s = static_cast<MqttSubscriber*>(self);
            std::lock_guard<std::mutex> lock(s->m_mutex);
            s->m_messages.push_back({msg->topic, std::string(static_cast<const char*>(msg->payload), msg->payloadlen), msg->retain});
        });
        mosquitto_connect_async(m_mosq, "127.0.0.1", port, 10);
        mosquitto_loop_start(m_mosq);
    }
    ~MqttSubscriber()
    {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }
    std::vector<MqttReceived> Messages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    std::vector<MqttReceived> On(const std::string& topic)
    {
        std::vector<MqttReceived> out;
        for (const MqttReceived& m : Messages())
            if (m.topic == topic) out.push_back(m);
        return out;
    }
    // The last payload on topic, empty when none came.
    std::string Last(const std::string& topic)
    {
        const auto on = On(topic);
        return on.empty() ? std::string() : on.back().payload;
    }

private:
    std::vector<std::string> m_filters;
    mosquitto* m_mosq = nullptr;
    std::atomic<bool> m_connected{false};
    std::mutex m_mutex;
    std::vector<MqttReceived> m_messages;
};

// A broker of the test's own (tools/mqtt_server), or the test run's (HX_TEST_MQTT_URL).
class Broker {
public:
    // user: only that user, with password, may connect (a broker of its own).
    explicit Broker(bool own = false, const std::string& user = {}, const std::string& password = {})
        : m_user(user), m_password(password)
    {
        const char* url = std::getenv("HX_TEST_MQTT_URL");
        if (url && !own && user.empty()) {
            m_url = url;
        } else {
            m_dir = m_folder.path() / "broker";
            m_url = Script("start");
            while (!m_url.empty() && (m_url.back() == '\n' || m_url.back() == '\r')) m_url.pop_back();
        }
        m_port = std::stoi(m_url.substr(m_url.rfind(':') + 1));
    }
    ~Broker()
    {
        if (!m_dir.empty()) Script("stop");
    }
    // The broker goes away (retained messages lost with it) and comes back on the same port.
    void Halt() { Script("halt"); }
    void Resume() { Script("resume"); }
    int Port() const { return m_port; }
    std::string Url(const std::string& prefix) const { return m_url + "/" + prefix; }

private:
    std::string Script(const char* verb)
    {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (!m_user.empty()) {
            e.insert("HX_MQTT_SERVER_USER", QString::fromStdString(m_user));
            e.insert("HX_MQTT_SERVER_PASSWORD", QString::fromStdString(m_password));
        }
        p.setProcessEnvironment(e);
        p.start("bash", {HX_SOURCE_DIR "/tools/mqtt_server", verb, QString::fromStdString(m_dir.string())});
        p.waitForFinished(30000);
        return p.readAllStandardOutput().toStdString();
    }
    std::string m_user, m_password;
    TempFolder m_folder;
    std::filesystem::path m_dir;
    std::string m_url;
    int m_port = 0;
};

// A topic prefix of this test alone (tests share the run's broker).
inline std::string UniquePrefix(const std::string& name)
{
    return "hxtest/" + name + "-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
}

}  // namespace hxserve
