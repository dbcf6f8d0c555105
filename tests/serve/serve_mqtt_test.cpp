// halvex8k serve --mqtt against a real broker (Debian's mosquitto on a loopback port): topics,
// payloads, what is retained, the last will after kill -9, a broker that goes away and comes
// back mid-run, two modules at once.
#include "serve_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace hxserve;

class ServeMqtt : public ::testing::Test {
protected:
    TempFolder folder;
};

bool IsStateName(const std::string& s) { return s == "none" || s == "moving" || s == "motionless" || s == "both"; }

TEST_F(ServeMqtt, TopicsPayloadsRatesAndWhatIsRetained)
{
    Broker broker;
    const std::string prefix = UniquePrefix("topics");
    SimModule sim(folder.path(), "MQ-1", 100);
    MqttSubscriber early(broker.Port(), {prefix + "/#"});
    ServeProcess tool({"--port", sim.Port(), "--name", "Hall", "--listen", "127.0.0.1:0", "--mqtt", broker.Url(prefix),
                       "--ha-discovery"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string base = prefix + "/MQ-1/";
    ASSERT_TRUE(WaitFor([&] {
        return early.Last(base + "availability") == "online" && !early.Last(base + "state").empty() &&
               early.On(base + "energies").size() >= 2 && !early.Last(base + "range_m").empty();
    },
                        20s))
        << tool.Err();
    const auto start = std::chrono::steady_clock::now();
    const size_t energiesBefore = early.On(base + "energies").size(), rangesBefore = early.On(base + "range_m").size();
    WaitFor([] { return false; }, 3000ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const size_t energies = early.On(base + "energies").size() - energiesBefore;
    const size_t ranges = early.On(base + "range_m").size() - rangesBefore;
    EXPECT_LE(energies, static_cast<size_t>(seconds + 1.5)) << energies << " in " << seconds << " s";
    EXPECT_LE(ranges, static_cast<size_t>(10 * seconds + 2)) << ranges << " in " << seconds << " s";

    for (const MqttReceived& m : early.On(base + "state")) EXPECT_TRUE(IsStateName(m.payload)) << m.payload;
    for (const MqttReceived& m : early.On(base + "range_m")) {
        const double metres = std::stod(m.payload);
        EXPECT_TRUE(sim.SentRange(static_cast<uint16_t>(std::lround(metres * 100)))) << m.payload;
    }
    const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(early.Last(base + "energies"))).object();
    EXPECT_EQ(e["serial"].toString(), "MQ-1");
    EXPECT_TRUE(IsStateName(e["state"].toString().toStdString()));
    EXPECT_EQ(e["moving"].toArray().size(), 16);
    EXPECT_EQ(e["motionless"].toArray().size(), 16);
    EXPECT_EQ(e["thresholds"]["moving"].toArray().size(), 16);
    EXPECT_GT(e["t"].toDouble(), 1.6e12);

    // A subscriber that comes later gets what is retained: state, availability, discovery.
    MqttSubscriber late(broker.Port(), {prefix + "/#", "homeassistant/+/halvex8k_MQ-1/#"});
    ASSERT_TRUE(WaitFor([&] {
        return !late.On(base + "state").empty() && !late.On(base + "availability").empty() &&
               late.On("homeassistant/sensor/halvex8k_MQ-1/range/config").size() == 1;
    }));
    EXPECT_TRUE(late.On(base + "state").front().retained);
    EXPECT_TRUE(IsStateName(late.On(base + "state").front().payload));
    EXPECT_TRUE(late.On(base + "availability").front().retained);
    EXPECT_EQ(late.On(base + "availability").front().payload, "online");
    for (const MqttReceived& m : late.On(base + "range_m")) EXPECT_FALSE(m.retained) << "range_m is not retained";
    const auto presence = late.On("homeassistant/binary_sensor/halvex8k_MQ-1/presence/config");
    ASSERT_EQ(presence.size(), 1u);
    EXPECT_TRUE(presence[0].retained);
    const QJsonObject p = QJsonDocument::fromJson(QByteArray::fromStdString(presence[0].payload)).object();
    EXPECT_EQ(p["state_topic"].toString().toStdString(), base + "state");
    EXPECT_EQ(p["device"]["name"].toString(), "Hall");

    // A clean stop says offline (retained) before it goes.
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(WaitFor([&] { return late.Last(base + "availability") == "offline"; }));
    EXPECT_TRUE(sim.Closed());
}

TEST_F(ServeMqtt, AKilledToolReadsOfflineThroughItsLastWill)
{
    Broker broker;
    const std::string prefix = UniquePrefix("will");
    SimModule sim(folder.path(), "MQ-WILL");
    MqttSubscriber sub(broker.Port(), {prefix + "/#"});
    ServeProcess tool({"--port", sim.Port(), "--listen", "127.0.0.1:0", "--mqtt", broker.Url(prefix)});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string availability = prefix + "/MQ-WILL/availability";
    ASSERT_TRUE(WaitFor([&] { return sub.Last(availability) == "online"; }, 20s)) << tool.Err();
    EXPECT_EQ(tool.Stop(true), -9);
    ASSERT_TRUE(WaitFor([&] { return sub.Last(availability) == "offline"; }, 30s));
    MqttSubscriber late(broker.Port(), {availability});
    ASSERT_TRUE(WaitFor([&] { return !late.On(availability).empty(); }));
    EXPECT_EQ(late.On(availability).front().payload, "offline");
    EXPECT_TRUE(late.On(availability).front().retained);
}

TEST_F(ServeMqtt, ABrokerThatGoesAwayIsSaidOnceTheViewServesOnAndRetainedStateComesBack)
{
    Broker broker(true);  // its own: it goes away mid-run
    const std::string prefix = UniquePrefix("away");
    SimModule sim(folder.path(), "MQ-AWAY");
    ServeProcess tool({"--port", sim.Port(), "--listen", "127.0.0.1:0", "--mqtt", broker.Url(prefix)});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    const std::string base = prefix + "/MQ-AWAY/";
    {
        MqttSubscriber sub(broker.Port(), {prefix + "/#"});
        ASSERT_TRUE(WaitFor([&] { return sub.Last(base + "availability") == "online" && !sub.Last(base + "state").empty(); }, 20s))
            << tool.Err();
    }
    broker.Halt();
    ASSERT_TRUE(WaitFor([&] { return tool.Err().find("went away") != std::string::npos; }, 20s)) << tool.Err();
    // The view goes on meanwhile.
    const int before = Modules(tool.Port())["MQ-AWAY"]["records"].toInt();
    EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["MQ-AWAY"]["records"].toInt() > before + 10; }));
    broker.Resume();
    // The broker lost its retained messages; the tool publishes them again.
    MqttSubscriber after(broker.Port(), {prefix + "/#"});
    ASSERT_TRUE(WaitFor([&] {
        const auto state = after.On(base + "state");
        const auto online = after.On(base + "availability");
        return !state.empty() && !online.empty() && online.back().payload == "online";
    },
                        60s))
        << tool.Err();
    ASSERT_TRUE(WaitFor([&] { return tool.Err().find("again") != std::string::npos; }));
    const std::string err = tool.Err();
    size_t away = 0;
    for (size_t at = err.find("went away"); at != std::string::npos; at = err.find("went away", at + 1)) ++away;
    EXPECT_EQ(away, 1u) << err;
    EXPECT_EQ(tool.Stop(), 130);
    EXPECT_TRUE(sim.Closed());
}

TEST_F(ServeMqtt, TwoModulesAtOnceEachUnderItsOwnSerial)
{
    Broker broker;
    const std::string prefix = UniquePrefix("two");
    SimModule a(folder.path(), "MQ-A"), b(folder.path(), "MQ-B");
    MqttSubscriber sub(broker.Port(), {prefix + "/#"});
    ServeProcess tool({"--port", a.Port(), "--port", b.Port(), "--listen", "127.0.0.1:0", "--mqtt", broker.Url(prefix),
                       "--mqtt-rate", "4"});
    ASSERT_TRUE(tool.Ready()) << tool.Err();
    for (const char* serial : {"MQ-A", "MQ-B"}) {
        const std::string base = prefix + "/" + serial + "/";
        ASSERT_TRUE(WaitFor([&] {
            return sub.Last(base + "availability") == "online" && sub.On(base + "energies").size() >= 4;
        },
                            20s))
            << serial << tool.Err();
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(sub.Last(base + "energies"))).object();
        EXPECT_EQ(e["serial"].toString(), serial);
    }
    // One module lost: its availability goes offline, the other's stays online.
    a.Drop();
    EXPECT_TRUE(WaitFor([&] { return sub.Last(prefix + "/MQ-A/availability") == "offline"; }));
    EXPECT_EQ(sub.Last(prefix + "/MQ-B/availability"), "online");
    a.Start();
    EXPECT_TRUE(WaitFor([&] { return sub.Last(prefix + "/MQ-A/availability") == "online"; }));
    EXPECT_EQ(tool.Stop(), 130);
}

TEST_F(ServeMqtt, ThePasswordComesFromTheEnvironmentOrAFileAndIsNeverShown)
{
    const std::string password = "Pw-7731 kept secret";
    Broker broker(true, "hx", password);
    const std::string prefix = UniquePrefix("auth");
    const std::filesystem::path file = folder.path() / "mqtt-password";
    std::ofstream(file) << password << "\n";
    SimModule sim(folder.path(), "MQ-AUTH");
    MqttSubscriber sub(broker.Port(), {prefix + "/#"}, "hx", password);
    const std::string url = "mqtt://hx@127.0.0.1:" + std::to_string(broker.Port()) + "/" + prefix;
    const struct {
        const char* name;
        std::vector<std::string> extra;
        std::map<std::string, std::string> env;
        bool accepted;
    } cases[] = {
        {"environment", {}, {{"HX_MQTT_PASSWORD", password}}, true},
        {"file", {"--mqtt-password-file", file.string()}, {{"HX_MQTT_PASSWORD", ""}}, true},
        {"wrong", {}, {{"HX_MQTT_PASSWORD", "not it"}}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--port", sim.Port(), "--listen", "127.0.0.1:0", "--mqtt", url};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ServeProcess tool(args, c.env);
        ASSERT_TRUE(tool.Ready()) << c.name << tool.Err();
        const size_t before = sub.On(prefix + "/MQ-AUTH/availability").size();
        if (c.accepted) {
            EXPECT_TRUE(WaitFor([&] { return sub.On(prefix + "/MQ-AUTH/availability").size() > before; }, 20s)) << c.name;
        } else {
            EXPECT_TRUE(WaitFor([&] { return tool.Err().find("refuses the user name or password") != std::string::npos; }, 20s))
                << c.name << tool.Err();
            EXPECT_TRUE(WaitFor([&] { return Modules(tool.Port())["MQ-AUTH"]["records"].toInt() > 0; })) << c.name;
        }
        EXPECT_EQ(tool.Stop(), 130) << c.name;
        EXPECT_EQ(tool.Err().find(password), std::string::npos) << c.name;
        EXPECT_EQ(tool.Err().find("not it"), std::string::npos) << c.name;
    }
}

}  // namespace
