// The live view's Qt-free core: JSON texts, rate gates, client queues, request checks, static
// file resolution and the MQTT feed's plan.
#include "serve/core/client_queue.h"
#include "serve/core/http_access.h"
#include "serve/core/live_hub.h"
#include "serve/core/live_json.h"
#include "serve/core/mqtt_feed_plan.h"
#include "serve/core/rate_gate.h"
#include "serve/core/static_files.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

QJsonObject Json(const std::string& text)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(text), &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << text;
    return d.object();
}

TEST(LiveJson, RecordCarriesStateRangeAndBothEnergiesInDbWithTwoDecimals)
{
    RealtimeRecord r;
    r.targetState = 0x12;  // a flag in the high bits, motionless in the low ones
    r.targetRange = 153;
    // 10 log10: 1000 -> 30, 2 -> 3.0103, 31623 -> 45.00003, 1, 0 and negatives -> 0.
    const int32_t moving[] = {1000, 2, 31623, 1, 0, -5, 100, 10, 1000000, 5, 50, 500, 5000, 50000, 7, 3};
    const char* movingDb[] = {"30", "3.01", "45", "0", "0", "0", "20", "10", "60", "6.99", "16.99", "26.99",
                              "36.99", "46.99", "8.45", "4.77"};
    for (int g = 0; g < 16; ++g) {
        r.moving[g] = moving[g];
        r.motionless[g] = 100;
    }
    const std::string text = LiveRecordJson("S\"1", 1700000000123, r);
    std::string expected = "{\"serial\":\"S\\\"1\",\"t\":1700000000123,\"state\":\"motionless\",\"range_m\":1.53,\"moving\":[";
    for (int g = 0; g < 16; ++g) expected += std::string(g ? "," : "") + movingDb[g];
    expected += "],\"motionless\":[20,20,20,20,20,20,20,20,20,20,20,20,20,20,20,20]}";
    EXPECT_EQ(text, expected);
}

TEST(LiveJson, NumbersNeverTakeTheLocalesComma)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    EXPECT_EQ(JsonNumber(1.5), "1.5");
    EXPECT_EQ(JsonNumber(-0.001), "0");
    EXPECT_EQ(JsonNumber(2.005, 3), "2.005");
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(LiveJson, StateNamesFromTheLowFourBits)
{
    const struct {
        uint8_t state;
        const char* name;
    } cases[] = {{0, "none"}, {1, "moving"}, {2, "motionless"}, {3, "both"}, {0x31, "moving"}, {0xF0, "none"}, {7, "none"}};
    for (const auto& c : cases) EXPECT_STREQ(LiveStateName(c.state), c.name) << int(c.state);
}

TEST(LiveJson, ThresholdsAndModuleList)
{
    LiveThresholds t;
    for (int g = 0; g < 16; ++g) {
        t.moving[g] = 30 + g * 0.125;
        t.motionless[g] = 96.32;
    }
    const QJsonObject th = Json(LiveThresholdsJson("A1", t));
    EXPECT_EQ(th["serial"].toString(), "A1");
    EXPECT_DOUBLE_EQ(th["thresholds"]["moving"].toArray()[3].toDouble(), 30.38);  // 30.375 -> two decimals
    EXPECT_DOUBLE_EQ(th["thresholds"]["motionless"].toArray()[15].toDouble(), 96.32);

    LiveModuleInfo a;
    a.serial = "A1";
    a.name = "Hall \xe5\xa4\xa7";  // UTF-8 passes through
    a.port = "/dev/ttyUSB0";
    a.version = "v1.2.0";
    a.link = LiveLink::Lost;
    a.records = 42;
    a.framesDropped = 3;
    const QJsonDocument list = QJsonDocument::fromJson(QByteArray::fromStdString(LiveModulesJson({a, LiveModuleInfo{}})));
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.array().size(), 2);
    const QJsonObject m = list.array()[0].toObject();
    EXPECT_EQ(m["name"].toString(), QString::fromUtf8("Hall \xe5\xa4\xa7"));
    EXPECT_EQ(m["link"].toString(), "lost");
    EXPECT_EQ(m["records"].toInt(), 42);
    EXPECT_EQ(m["counters"]["frames_dropped"].toInt(), 3);
    EXPECT_EQ(list.array()[1].toObject()["link"].toString(), "reconnecting");
}

TEST(RateGate, AtMostOneAnIntervalAndTheNewestGoesWhenItIsUp)
{
    // Offers (o) and ticks (t) at times; what goes out, for a 50 ms interval.
    struct Step {
        char kind;
        int64_t at;
        bool goes;
    } steps[] = {
        {'o', 1000, true},
        {'o', 1010, false},
        {'o', 1040, false},
        {'t', 1049, false},
        {'t', 1050, true},
        {'t', 1060, false},
        {'o', 1120, true},
        {'o', 1180, true},
        {'o', 1181, false},
        {'o', 1300, true},
        {'t', 1400, false},
    };
    RateGate gate(50);
    for (const Step& s : steps) {
        const bool went = s.kind == 'o' ? gate.Offer(s.at) : gate.TakeDue(s.at);
        EXPECT_EQ(went, s.goes) << s.kind << " at " << s.at;
    }
}

TEST(LiveClientQueue, ASlowClientLosesTheOldestRecordsCountedNeverThresholds)
{
    LiveClientQueue q(3);
    auto text = [](const std::string& s) { return std::make_shared<const std::string>(s); };
    q.PushControl("A", text("thrA1"));
    std::vector<int> droppedFrom;
    droppedFrom.reserve(6);
    for (int i = 0; i < 6; ++i) droppedFrom.push_back(q.PushRecord(text("r" + std::to_string(i)), i % 2));
    q.PushControl("A", text("thrA2"));  // replaces the waiting one in place
    q.PushControl("B", text("thrB"));
    EXPECT_EQ(droppedFrom, (std::vector<int>{-1, -1, -1, 0, 1, 0}));
    EXPECT_EQ(q.Dropped(), 3u);
    std::vector<std::string> order;
    while (!q.Empty()) order.push_back(*q.Pop());
    EXPECT_EQ(order, (std::vector<std::string>{"thrA2", "r3", "r4", "r5", "thrB"}));
}

TEST(HttpHead, ParsesBoundedHeadsAndRefusesBrokenOnes)
{
    const std::string big(kMaxRequestHead, 'a');
    const struct {
        const char* name;
        std::string bytes;
        HeadParse result;
    } cases[] = {
        {"plain", "GET /api/modules?token=x HTTP/1.1\r\nHost: a\r\n\r\n", HeadParse::Complete},
        {"not yet whole", "GET / HTTP/1.1\r\nHost: a\r\n", HeadParse::Incomplete},
        {"too long", "GET /" + big + " HTTP/1.1\r\n", HeadParse::TooLarge},
        {"no version", "GET /\r\nHost: a\r\n\r\n", HeadParse::Malformed},
        {"HTTP/2 text", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", HeadParse::Malformed},
        {"relative target", "GET index.html HTTP/1.1\r\nHost: a\r\n\r\n", HeadParse::Malformed},
        {"header without colon", "GET / HTTP/1.1\r\nHost a\r\n\r\n", HeadParse::Malformed},
        {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HeadParse::Malformed},
        {"control character", "GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n", HeadParse::Malformed},
        {"space in target", "GET /a b HTTP/1.1\r\nHost: a\r\n\r\n", HeadParse::Malformed},
    };
    for (const auto& c : cases) {
        HttpHead head;
        size_t length = 0;
        EXPECT_EQ(ParseHttpHead(c.bytes.data(), c.bytes.size(), kMaxRequestHead, &head, &length), c.result) << c.name;
    }
    const std::string text = "GET /live?a=1&token=t%41 HTTP/1.1\r\nHost:  127.0.0.1:8642 \r\nUPGRADE: WebSocket\r\n\r\nrest";
    HttpHead head;
    size_t length = 0;
    ASSERT_EQ(ParseHttpHead(text.data(), text.size(), kMaxRequestHead, &head, &length), HeadParse::Complete);
    EXPECT_EQ(length, text.size() - 4);
    EXPECT_EQ(head.path, "/live");
    EXPECT_EQ(QueryValue(head.query, "token"), "tA");
    EXPECT_EQ(head.Header("host"), "127.0.0.1:8642");
    EXPECT_EQ(head.Header("upgrade"), "WebSocket");
}

TEST(HttpAccess, TokenHostMethodBodyAndOriginDecideEachRequest)
{
    const std::string token = "abcdefghijklmnop0123";
    const struct {
        const char* name;
        std::string policyToken;
        std::string request;
        int status;
        bool socket;
    } cases[] = {
        {"loopback page", "", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8642\r\n\r\n", 200, false},
        {"localhost name", "", "GET / HTTP/1.1\r\nHost: localhost:8642\r\n\r\n", 200, false},
        {"another site's name on loopback", "", "GET / HTTP/1.1\r\nHost: evil.example:8642\r\n\r\n", 403, false},
        {"no host", "", "GET / HTTP/1.0\r\n\r\n", 400, false},
        {"post", "", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, false},
        {"body", "", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\n", 413, false},
        {"chunked body", "", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413, false},
        {"token in the query", token, "GET /?token=" + token + " HTTP/1.1\r\nHost: 10.0.0.5:8642\r\n\r\n", 200, false},
        {"bearer token", token, "GET /api/modules HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer " + token + "\r\n\r\n", 200, false},
        {"no token", token, "GET / HTTP/1.1\r\nHost: 10.0.0.5\r\n\r\n", 401, false},
        {"wrong token", token, "GET /?token=abcdefghijklmnop0124 HTTP/1.1\r\nHost: h\r\n\r\n", 401, false},
        {"token's prefix", token, "GET /?token=abcdefghijklmnop012 HTTP/1.1\r\nHost: h\r\n\r\n", 401, false},
        {"socket, same origin", token,
         "GET /live?token=" + token + " HTTP/1.1\r\nHost: h:1\r\nUpgrade: websocket\r\nOrigin: http://h:1\r\n\r\n", 200, true},
        {"socket, no origin", "", "GET /live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n\r\n", 200, true},
        {"socket, foreign origin", token,
         "GET /live?token=" + token + " HTTP/1.1\r\nHost: h:1\r\nUpgrade: websocket\r\nOrigin: http://evil:1\r\n\r\n", 403, false},
        {"socket without token", token, "GET /live HTTP/1.1\r\nHost: h:1\r\nUpgrade: websocket\r\n\r\n", 401, false},
        {"socket elsewhere", "", "GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n\r\n", 404, false},
    };
    for (const auto& c : cases) {
        HttpHead head;
        size_t length = 0;
        ASSERT_EQ(ParseHttpHead(c.request.data(), c.request.size(), kMaxRequestHead, &head, &length), HeadParse::Complete)
            << c.name;
        AccessPolicy policy;
        policy.token = c.policyToken;
        const AccessDecision d = CheckHttpAccess(head, policy);
        EXPECT_EQ(d.status, c.status) << c.name;
        EXPECT_EQ(d.webSocket, c.socket) << c.name;
    }
}

TEST(HttpAccess, TokensAndLoopbackAddresses)
{
    const struct {
        std::string a, b;
        bool equal;
    } compares[] = {{"", "", true}, {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "abcd", false}, {"abcd", "abc", false}, {"", "a", false}};
    for (const auto& c : compares) EXPECT_EQ(ConstantTimeEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    const std::string t1 = MakeAccessToken(), t2 = MakeAccessToken();
    EXPECT_EQ(t1.size(), 32u);
    EXPECT_TRUE(ValidAccessToken(t1));
    EXPECT_NE(t1, t2);
    EXPECT_FALSE(ValidAccessToken("short"));
    EXPECT_FALSE(ValidAccessToken("has space inside it!!"));
    EXPECT_FALSE(ValidAccessToken("0123456789abcdef&x=1"));
    for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) EXPECT_TRUE(IsLoopbackAddress(a)) << a;
    for (const char* a : {"0.0.0.0", "10.0.0.1", "::", "128.0.0.1", "127.0.0.256", "127.0.0.1x"}) EXPECT_FALSE(IsLoopbackAddress(a)) << a;
}

TEST(StaticFiles, NoPathLeavesThePagesFolder)
{
    TempFolder tmp;
    const fs::path root = tmp.path() / "web";
    fs::create_directories(root / "img");
    std::ofstream(root / "index.html") << "i";
    std::ofstream(root / "img" / "a.png") << "p";
    std::ofstream(root / ".hidden") << "h";
    std::ofstream(tmp.path() / "secret.txt") << "s";
    fs::create_symlink(tmp.path() / "secret.txt", root / "link.txt");
    const struct {
        const char* path;
        const char* file;  // relative to root; null: refused
    } cases[] = {
        {"/", "index.html"},
        {"/index.html", "index.html"},
        {"/img/a.png", "img/a.png"},
        {"/img%2fa.png", "img/a.png"},
        {"/../secret.txt", nullptr},
        {"/img/../../secret.txt", nullptr},
        {"/%2e%2e/secret.txt", nullptr},
        {"/img/..%2f..%2fsecret.txt", nullptr},
        {"/..\\secret.txt", nullptr},
        {"/.hidden", nullptr},
        {"/link.txt", nullptr},
        {"/img", nullptr},
        {"/img/", nullptr},
        {"//etc/passwd", nullptr},
        {"/index.html%00.png", nullptr},
        {"/absent.html", nullptr},
        {"/%zz", nullptr},
        {"relative", nullptr},
    };
    for (const auto& c : cases) {
        const std::string found = ResolveStaticFile(root.string(), c.path);
        if (c.file)
            EXPECT_EQ(found, fs::canonical(root / c.file).string()) << c.path;
        else
            EXPECT_EQ(found, "") << c.path;
    }
    EXPECT_STREQ(StaticContentType("a/index.html"), "text/html; charset=utf-8");
    EXPECT_STREQ(StaticContentType("chart.min.js"), "text/javascript; charset=utf-8");
    EXPECT_STREQ(StaticContentType("x.exe"), "application/octet-stream");
}

TEST(MqttUrl, ParsesWhatTheOptionTakesAndKeepsPasswordsOut)
{
    const struct {
        const char* url;
        bool ok;
        bool tls;
        const char* user;
        const char* host;
        int port;
        const char* prefix;
    } cases[] = {
        {"mqtt://broker/site/hall", true, false, "", "broker", 1883, "site/hall"},
        {"mqtts://ops@broker.example:8884/hx", true, true, "ops", "broker.example", 8884, "hx"},
        {"mqtts://broker", true, true, "", "broker", 8883, "halvex8k"},
        {"mqtt://[::1]:1999/p", true, false, "", "::1", 1999, "p"},
        {"mqtt://broker:0/p", false, false, "", "", 0, ""},
        {"mqtt://broker:65536/p", false, false, "", "", 0, ""},
        {"mqtt://broker:/p", false, false, "", "", 0, ""},
        {"mqtt:///p", false, false, "", "", 0, ""},
        {"http://broker/p", false, false, "", "", 0, ""},
        {"mqtt://broker/a/+/b", false, false, "", "", 0, ""},
        {"mqtt://broker/a/#", false, false, "", "", 0, ""},
        {"mqtt://broker/a//b", false, false, "", "", 0, ""},
        {"mqtt://bro ker/p", false, false, "", "", 0, ""},
    };
    for (const auto& c : cases) {
        MqttUrl u;
        std::string error;
        ASSERT_EQ(ParseMqttUrl(c.url, &u, &error), c.ok) << c.url << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(u.tls, c.tls) << c.url;
        EXPECT_EQ(u.user, c.user) << c.url;
        EXPECT_EQ(u.host, c.host) << c.url;
        EXPECT_EQ(u.port, c.port) << c.url;
        EXPECT_EQ(u.prefix, c.prefix) << c.url;
    }
    MqttUrl u;
    std::string error;
    EXPECT_FALSE(ParseMqttUrl("mqtt://ops:Hunter2secret@broker/p", &u, &error));
    EXPECT_NE(error.find("HX_MQTT_PASSWORD"), std::string::npos) << error;
    EXPECT_EQ(error.find("Hunter2secret"), std::string::npos) << error;
}

TEST(MqttFeedPlan, TopicsIdsAndDiscovery)
{
    const struct {
        const char* serial;
        const char* id;
    } ids[] = {{"HX-0042", "HX-0042"}, {"a/b+c#d", "a_b_c_d"}, {"", "unknown"}, {"s p.1", "s_p.1"}};
    for (const auto& c : ids) EXPECT_EQ(MqttTopicId(c.serial), c.id) << c.serial;
    EXPECT_EQ(MqttAvailabilityTopic("site", "a/b"), "site/a_b/availability");
    const std::vector<MqttMessage> d = MqttDiscoveryMessages("site", "HX/1", "Hall", "v1.2.0");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].topic, "homeassistant/binary_sensor/halvex8k_HX_1/presence/config");
    EXPECT_EQ(d[1].topic, "homeassistant/sensor/halvex8k_HX_1/range/config");
    for (const MqttMessage& m : d) EXPECT_TRUE(m.retain) << m.topic;
    const QJsonObject presence = Json(d[0].payload), range = Json(d[1].payload);
    EXPECT_EQ(presence["state_topic"].toString(), "site/HX_1/state");
    EXPECT_EQ(presence["device_class"].toString(), "occupancy");
    EXPECT_EQ(presence["availability_topic"].toString(), "site/HX_1/availability");
    EXPECT_EQ(presence["device"]["name"].toString(), "Hall");
    EXPECT_EQ(range["state_topic"].toString(), "site/HX_1/range_m");
    EXPECT_EQ(range["unit_of_measurement"].toString(), "m");
    EXPECT_NE(presence["unique_id"].toString(), range["unique_id"].toString());
}

TEST(MqttFeedPlan, StateOnChangeRangeAtMostTenASecondEnergiesOnceAnInterval)
{
    MqttFeedPlan plan("p", "S1", 1000);
    std::vector<MqttMessage> out;
    RealtimeRecord r;
    // A record every 10 ms for 2 s: the state changes at 500 ms and back at 1500 ms, the
    // range moves by a centimetre every record.
    for (int64_t t = 0; t < 2000; t += 10) {
        r.targetState = t >= 500 && t < 1500 ? 1 : 0;
        r.targetRange = static_cast<uint16_t>(100 + t / 10);
        plan.Offer(t, 1700000000000 + t, r, &out);
        plan.Tick(t + 5, &out);
    }
    plan.Tick(3000, &out);
    std::vector<std::string> states;
    int ranges = 0, energies = 0;
    for (const MqttMessage& m : out) {
        if (m.topic == "p/S1/state") {
            EXPECT_TRUE(m.retain);
            states.push_back(m.payload);
        } else if (m.topic == "p/S1/range_m") {
            EXPECT_FALSE(m.retain);
            ++ranges;
        } else if (m.topic == "p/S1/energies") {
            ++energies;
            const QJsonObject e = Json(m.payload);
            EXPECT_EQ(e["serial"].toString(), "S1");
            EXPECT_EQ(e["moving"].toArray().size(), 16);
            EXPECT_EQ(e["thresholds"]["motionless"].toArray().size(), 16);
        } else {
            ADD_FAILURE() << m.topic;
        }
    }
    EXPECT_EQ(states, (std::vector<std::string>{"none", "moving", "none"}));
    // 2 s at most 10 a second, the last waiting one at the end: 20 or 21.
    EXPECT_GE(ranges, 20);
    EXPECT_LE(ranges, 21);
    EXPECT_GE(energies, 2);
    EXPECT_LE(energies, 3);
    // The last range published is the newest one.
    std::string lastRange;
    for (const MqttMessage& m : out)
        if (m.topic == "p/S1/range_m") lastRange = m.payload;
    EXPECT_EQ(lastRange, "2.99");
}

TEST(MqttFeedPlan, AnUnchangedRangeIsNotRepeatedAndAResendRepeatsTheState)
{
    MqttFeedPlan plan("p", "S1", 1000);
    std::vector<MqttMessage> out;
    RealtimeRecord r;
    r.targetRange = 250;
    for (int64_t t = 0; t < 1000; t += 100) plan.Offer(t, t, r, &out);
    int ranges = 0, states = 0;
    for (const MqttMessage& m : out) {
        ranges += m.topic == "p/S1/range_m";
        states += m.topic == "p/S1/state";
    }
    EXPECT_EQ(ranges, 1);
    EXPECT_EQ(states, 1);
    out.clear();
    plan.Resend();
    plan.Offer(1000, 1000, r, &out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0].topic, "p/S1/state");
    EXPECT_EQ(out[1].payload, "2.5");
}

TEST(LiveHub, SequencesGrowWithChangesOnly)
{
    LiveHub hub;
    int wakes = 0;
    hub.SetWake([&] { ++wakes; });
    const int i = hub.AddModule("/dev/x", "");
    hub.SetIdentity(i, "S9", "v1", 0.75);
    LiveThresholds t;
    t.moving[0] = 40;
    hub.SetThresholds(i, t);
    hub.SetThresholds(i, t);  // the same again: no change
    hub.SetLink(i, LiveLink::Connected);
    hub.SetLink(i, LiveLink::Connected);
    RealtimeRecord r;
    ReportScanCounters c;
    c.badTailers = 2;
    hub.PushRecord(i, r, c);
    hub.PushRecord(i, r, c);
    const LiveModuleState s = hub.State(i);
    EXPECT_EQ(s.info.name, "S9");  // no name given: the serial
    EXPECT_EQ(s.thresholdsSeq, 1u);
    EXPECT_EQ(s.linkSeq, 1u);
    EXPECT_EQ(s.recordSeq, 2u);
    EXPECT_EQ(s.info.records, 2u);
    EXPECT_EQ(s.info.badTailers, 2u);
    EXPECT_EQ(wakes, 5);  // identity, thresholds, link, two records
}

}  // namespace
