// halvex8k serve end to end: the tool as a child process against simulated modules on ptys;
// the live socket and /api/modules, the closing sequence on every way out, a lost module and
// its return, the token off loopback, and hostile clients.
#include "serve_harness.h"

#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "sim/module_simulator.h"

#include <gtest/gtest.h>

#include <QWebSocket>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace hxserve;

struct LiveClient {
    explicit LiveClient(const QString& url, const QString& origin = {}) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& m) {
            messages.push_back(QJsonDocument::fromJson(m.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
        socket.open(QUrl(url));
    }
    bool Open()
    {
        return WaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
    }
    std::vector<QJsonObject> Records(const std::string& serial) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& m : messages)
            if (m["serial"].toString().toStdString() == serial && m.contains("t")) out.push_back(m);
        return out;
    }
    QWebSocket socket;
    std::vector<QJsonObject> messages;
    bool closed = false;
};

std::string LiveUrl(const ServeProcess& tool, const std::string& query = {})
{
    return "ws://127.0.0.1:" + std::to_string(tool.Port()) + "/live" + query;
}

class ServeEndToEnd : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(ServeEndToEnd, LiveSocketCarriesThresholdsAndTheModulesRecordsAtMostTwentyASecond)
{
    SimModule sim(folder.path(), "E2E-1", 100);
    ServeProcess tool({"--port", sim.Port(), "--name", "Hall", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    EXPECT_EQ(tool.Token(), "") << "no token on loopback by default";
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["E2E-1"]["link"].toString() == "connected"; })) << tool.Err();

    LiveClient client(QString::fromStdString(LiveUrl(tool)));
    ASSERT_TRUE(client.Open());
    ASSERT_TRUE(WaitFor([&] { return client.Records("E2E-1").size() >= 5; }));
    // First the thresholds, as the module holds them (linear there, dB here).
    const QJsonObject first = client.messages.front();
    ASSERT_TRUE(first.contains("thresholds"));
    sim.Server().WithSimulator([&](hxsim::ModuleSimulator& m) {
        for (int g : {0, 7, 15}) {
            const double moving = LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_TRIGGER_GATE_THRESHOLD + g)));
            const double still =
                LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + g)));
            EXPECT_NEAR(first["thresholds"]["moving"].toArray()[g].toDouble(), moving, 0.005) << g;
            EXPECT_NEAR(first["thresholds"]["motionless"].toArray()[g].toDouble(), still, 0.005) << g;
        }
    });
    // Every record is one the module sent.
    for (const QJsonObject& r : client.Records("E2E-1")) {
        EXPECT_TRUE(sim.SentRange(static_cast<uint16_t>(std::lround(r["range_m"].toDouble() * 100)))) << r["range_m"].toDouble();
        EXPECT_EQ(r["moving"].toArray().size(), 16);
        EXPECT_EQ(r["motionless"].toArray().size(), 16);
        EXPECT_GT(r["t"].toDouble(), 1.6e12);
    }
    // The module sends 100 a second; the socket carries at most 20 a second of them (an upper
    // bound only: a loaded machine may deliver fewer).
    const size_t before = client.Records("E2E-1").size();
    const auto start = std::chrono::steady_clock::now();
    WaitFor([] { return false; }, 2000ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t got = client.Records("E2E-1").size() - before;
    EXPECT_LE(got, static_cast<size_t>(20 * seconds + 2)) << got << " in " << seconds << " s";

    const QJsonObject m = Modules(tool.Port())["E2E-1"];
    EXPECT_EQ(m["name"].toString(), "Hall");
    EXPECT_EQ(m["port"].toString().toStdString(), sim.Port());
    EXPECT_EQ(m["version"].toString(), "v1.2.0");
    EXPECT_GT(m["records"].toInt(), 100);
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(sim.Closed());
}

TEST_F(ServeEndToEnd, EveryWayOutRunsEachModulesClosingSequence)
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SimModule a(folder.path(), "OUT-A"), b(folder.path(), "OUT-B");
        ServeProcess tool({"--port", a.Port(), "--port", b.Port(), "--listen", "127.0.0.1:0"});
        ASSERT_TRUE(tool.Ready()) << tool.Err();
        ASSERT_TRUE(WaitFor([&] {
            auto m = Modules(tool.Port());
            return m["OUT-A"]["records"].toInt() > 0 && m["OUT-B"]["records"].toInt() > 0;
        }));
        ::kill(static_cast<pid_t>(tool.Pid()), sig);
        EXPECT_EQ(tool.Wait(), 130) << sig;
        EXPECT_TRUE(a.Closed()) << sig;
        EXPECT_TRUE(b.Closed()) << sig;
    }
}

TEST_F(ServeEndToEnd, AnotherModuleBehindAReturningPortIsShownUnderItsOwnSerialAndSaidSo)
{
    SimModule a(folder.path(), "FIRST-1");
    ServeProcess tool({"--port", a.Port(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["FIRST-1"]["link"].toString() == "connected"; }));
    a.Drop();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["FIRST-1"]["link"].toString() == "lost"; }));
    a.SetSerial("SECOND-2");
    a.Start();
    ASSERT_TRUE(WaitFor([&] {
        auto m = Modules(tool.Port());
        return m.count("SECOND-2") && m["SECOND-2"]["link"].toString() == "connected";
    })) << tool.Err();
    EXPECT_EQ(Modules(tool.Port()).count("FIRST-1"), 0u) << "one card a port";
    EXPECT_NE(tool.Err().find("another module answers there now, SECOND-2 in place of FIRST-1"), std::string::npos)
        << tool.Err();
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServeEndToEnd, ALostModuleIsShownLostAndReopenedWhenItsPortReturnsWhileTheOtherStreamsOn)
{
    SimModule a(folder.path(), "LOST-A"), b(folder.path(), "LOST-B");
    ServeProcess tool({"--port", a.Port(), "--port", b.Port(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    ASSERT_TRUE(WaitFor([&] {
        auto m = Modules(tool.Port());
        return m["LOST-A"]["link"].toString() == "connected" && m["LOST-B"]["link"].toString() == "connected";
    }));
    a.Drop();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["LOST-A"]["link"].toString() == "lost"; }))
        << tool.Err() << Get(tool.Port(), "/api/modules").body;
    const int bBefore = Modules(tool.Port())["LOST-B"]["records"].toInt();
    const int aWhileLost = Modules(tool.Port())["LOST-A"]["records"].toInt();
    EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["LOST-B"]["records"].toInt() > bBefore + 10; }));
    EXPECT_EQ(Modules(tool.Port())["LOST-B"]["link"].toString(), "connected");
    a.Start();  // the port is back
    ASSERT_TRUE(WaitFor([&] {
        auto m = Modules(tool.Port())["LOST-A"];
        return m["link"].toString() == "connected" && m["records"].toInt() > aWhileLost;
    })) << tool.Err();
    EXPECT_EQ(Modules(tool.Port())["LOST-A"]["counters"].toObject()["reconnects"].toInt(), 1);
    const std::string err = tool.Err();
    EXPECT_NE(err.find("was lost; reopening it when the port comes back"), std::string::npos) << err;
    EXPECT_NE(err.find("is back"), std::string::npos) << err;
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(a.Closed());
    EXPECT_TRUE(b.Closed());
}

TEST_F(ServeEndToEnd, OffLoopbackEveryRequestAndTheSocketNeedTheToken)
{
    SimModule sim(folder.path(), "TOK-1");
    ServeProcess tool({"--port", sim.Port(), "--listen", "0.0.0.0:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string token = tool.Token();
    ASSERT_EQ(token.size(), 32u) << tool.Url();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port(), "?token=" + token).count("TOK-1") == 1; }));
    const struct {
        const char* name;
        std::string target, headers;
        int status;
    } cases[] = {
        {"page without", "/", "", 401},
        {"page with", "/?token=" + token, "", 200},
        {"script without", "/app.js", "", 401},
        {"list without", "/api/modules", "", 401},
        {"list, wrong", "/api/modules?token=" + std::string(32, 'x'), "", 401},
        {"list, bearer", "/api/modules", "Authorization: Bearer " + token + "\r\n", 200},
        {"chart library", "/lib/chart.js/chart.min.js?token=" + token, "", 200},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(tool.Port(), c.target, c.headers).status, c.status) << c.name;
    // The page carries the token into its files' addresses.
    EXPECT_NE(Get(tool.Port(), "/?token=" + token).body.find("app.js?token=" + token), std::string::npos);

    LiveClient none(QString::fromStdString(LiveUrl(tool)));
    LiveClient foreign(QString::fromStdString(LiveUrl(tool, "?token=" + token)), "http://evil.example");
    LiveClient good(QString::fromStdString(LiveUrl(tool, "?token=" + token)),
                    QString::fromStdString("http://127.0.0.1:" + std::to_string(tool.Port())));
    EXPECT_FALSE(none.Open());
    EXPECT_FALSE(foreign.Open());
    ASSERT_TRUE(good.Open());
    EXPECT_TRUE(WaitFor([&] { return !good.Records("TOK-1").empty(); }));
    EXPECT_TRUE(none.messages.empty());
    EXPECT_TRUE(foreign.messages.empty());
    EXPECT_EQ(tool.Err().find(token), std::string::npos) << "the token is printed once, on stdout";
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServeEndToEnd, HostileRequestsAreRefusedAndTheModuleStreamsOn)
{
    SimModule sim(folder.path(), "HOS-1");
    ServeProcess tool({"--port", sim.Port(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["HOS-1"]["records"].toInt() > 0; }));
    const std::string host = "Host: 127.0.0.1\r\n";
    const struct {
        const char* name;
        std::string bytes;
        int status;
    } cases[] = {
        {"head too large", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(20000, 'a') + "\r\n\r\n", 431},
        {"body", "POST /api/modules HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n" + std::string(1000, 'b'), 405},
        {"get with body", "GET / HTTP/1.1\r\n" + host + "Content-Length: 4\r\n\r\nabcd", 413},
        {"garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\r\n\r\n", 11), 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"traversal", "GET /../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"encoded traversal", "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"chart traversal", "GET /lib/chart.js/../../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", 404},
        {"pipelined", "GET / HTTP/1.1\r\n" + host + "\r\nGET / HTTP/1.1\r\n" + host + "\r\n", 400},
        {"socket elsewhere", "GET /x HTTP/1.1\r\n" + host + "Upgrade: websocket\r\nConnection: Upgrade\r\n\r\n", 404},
        {"foreign origin",
         "GET /live HTTP/1.1\r\n" + host +
             "Upgrade: websocket\r\nConnection: Upgrade\r\nOrigin: http://evil.example\r\nSec-WebSocket-Version: 13\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
         403},
        {"rebinding", "GET /api/modules HTTP/1.1\r\nHost: evil.example:8642\r\n\r\n", 403},
    };
    for (const auto& c : cases) {
        const HttpReply r = RawHttp(tool.Port(), c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.head;
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << c.name;
    }
    // A head that never ends is cut off, not waited for.
    QTcpSocket slow;
    slow.connectToHost("127.0.0.1", static_cast<quint16>(tool.Port()));
    ASSERT_TRUE(slow.waitForConnected(5000));
    slow.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(WaitFor([&] { return slow.state() == QAbstractSocket::UnconnectedState || slow.waitForDisconnected(50); }, 15s));

    const int before = Modules(tool.Port())["HOS-1"]["records"].toInt();
    EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["HOS-1"]["records"].toInt() > before + 5; }));
    EXPECT_TRUE(tool.Running());
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(sim.Closed());
}

TEST_F(ServeEndToEnd, HundredsOfClientsAndOneThatNeverReadsLeaveMemoryBoundedAndOthersServed)
{
    SimModule a(folder.path(), "MANY-A", 200), b(folder.path(), "MANY-B", 200);
    // Freed memory held back by the address sanitizer would hide what the tool keeps.
    ServeProcess tool({"--port", a.Port(), "--port", b.Port(), "--listen", "127.0.0.1:0"},
                      {{"ASAN_OPTIONS", "quarantine_size_mb=4"}});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    ASSERT_TRUE(WaitFor([&] { return Modules(tool.Port())["MANY-B"]["records"].toInt() > 0; }));
    const long rssStart = tool.RssKb();

    // A client that completes the upgrade and never reads a byte again, with a tiny window
    // (set before connecting, so the system never grows it).
    const int deaf = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(deaf, 0);
    const int window = 1024;
    ::setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(tool.Port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(deaf, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const std::string upgrade = "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    ASSERT_EQ(::send(deaf, upgrade.data(), upgrade.size(), 0), static_cast<ssize_t>(upgrade.size()));

    std::vector<std::unique_ptr<LiveClient>> crowd;
    crowd.reserve(300);
    for (int i = 0; i < 300; ++i) crowd.push_back(std::make_unique<LiveClient>(QString::fromStdString(LiveUrl(tool))));
    ASSERT_TRUE(WaitFor([&] {
        int settled = 0;
        for (const auto& c : crowd) settled += c->socket.state() == QAbstractSocket::ConnectedState || c->closed;
        return settled == 300;
    },
                        30s));
    int open = 0;
    for (const auto& c : crowd) open += !c->closed;
    EXPECT_GE(open, 200);
    EXPECT_LE(open, 256) << "at most 256 live clients";
    // Those let in are served.
    LiveClient* watcher = nullptr;
    for (const auto& c : crowd)
        if (!c->closed) watcher = c.get();
    ASSERT_NE(watcher, nullptr);
    const size_t seen = watcher->Records("MANY-A").size();
    EXPECT_TRUE(WaitFor([&] { return watcher->Records("MANY-A").size() > seen + 20; }, 20s));
    crowd.clear();
    // The deaf one loses frames (counted) rather than piling them up.
    EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["MANY-A"]["counters"].toObject()["frames_dropped"].toInt() > 0; },
                        60s));
    const long rssEnd = tool.RssKb();
    EXPECT_LT(rssEnd - rssStart, 200 * 1024) << rssStart << " -> " << rssEnd << " kB";
    const int before = Modules(tool.Port())["MANY-B"]["records"].toInt();
    EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["MANY-B"]["records"].toInt() > before + 20; }));
    ::close(deaf);
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(a.Closed());
}

TEST_F(ServeEndToEnd, BadOptionsAreOneLineUsageErrors)
{
    const struct {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--listen", "127.0.0.1:0"}, "--port"},
        {{"--port", "/dev/null", "--port", "/dev/null"}, "given twice"},
        {{"--port", "/dev/null", "--listen", "nowhere"}, "--listen takes"},
        {{"--port", "/dev/null", "--token", "short"}, "--token must be"},
        {{"--port", "/dev/null", "--mqtt", "mqtt://u:secretpw@h/p"}, "HX_MQTT_PASSWORD"},
        {{"--port", "/dev/null", "--ha-discovery"}, "go with --mqtt"},
        {{"--port", "/dev/null", "--mqtt", "mqtt://h/p", "--mqtt-rate", "0"}, "--mqtt-rate"},
        {{"--port", "/dev/null", "--name", "a", "--name", "b"}, "more --name than --port"},
    };
    for (const auto& c : cases) {
        ServeProcess tool(c.args);
        EXPECT_FALSE(tool.Ready());
        const int code = tool.Stop();
        EXPECT_EQ(code, 1) << c.text;
        const std::string err = tool.Err();
        EXPECT_NE(err.find(c.text), std::string::npos) << err;
        EXPECT_EQ(err.find("secretpw"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(ServeEndToEnd, AnAddressInUseIsAPortErrorAndNoModuleIsOpened)
{
    SimModule sim(folder.path(), "BUSY-1");
    ServeProcess first({"--port", sim.Port(), "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(first.Ready()) << first.Err();
    const size_t commands = [&] {
        size_t n = 0;
        WaitFor([&] { return Modules(first.Port())["BUSY-1"]["records"].toInt() > 0; });
        sim.Server().WithSimulator([&](hxsim::ModuleSimulator& m) { n = m.ReceivedCommands().size(); });
        return n;
    }();
    ServeProcess second({"--port", sim.Port(), "--listen", "127.0.0.1:" + std::to_string(first.Port())});
    EXPECT_FALSE(second.Ready());
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_NE(second.Err().find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos) << second.Err();
    size_t after = 0;
    sim.Server().WithSimulator([&](hxsim::ModuleSimulator& m) { after = m.ReceivedCommands().size(); });
    EXPECT_EQ(after, commands) << "the second tool never spoke to the module";
    EXPECT_EQ(first.Stop(), 130);
}

}  // namespace
