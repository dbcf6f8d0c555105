#include "mqtt_feed.h"

#include <chrono>
#include <random>

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string RandomSuffix()
{
    std::random_device random;
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 8; ++i) s += kHex[random() & 15];
    return s;
}

}  // namespace

MqttFeed::MqttFeed(LiveHub& hub, MqttFeedOptions options, std::function<void(const std::string&)> log, QObject* parent)
    : QObject(parent), m_hub(hub), m_options(std::move(options)), m_log(std::move(log))
{
    m_dueTimer.setSingleShot(true);
    connect(&m_dueTimer, &QTimer::timeout, this, &MqttFeed::Pump);
    m_watchTimer.setInterval(250);
    connect(&m_watchTimer, &QTimer::timeout, this, &MqttFeed::Pump);
    m_watchTimer.start();
}

MqttFeed::~MqttFeed() { Stop(); }

void MqttFeed::Publish(Module& m, const std::vector<MqttMessage>& messages)
{
    for (const MqttMessage& message : messages) m.link->Publish(message, message.retain ? 1 : 0);
}

void MqttFeed::Pump()
{
    const int64_t now = SteadyMs();
    const size_t n = m_hub.Count();
    if (m_modules.size() < n) m_modules.resize(n);
    int64_t nextDue = -1;
    bool anyAway = false, anyLink = false;
    for (size_t i = 0; i < n; ++i) {
        Module& m = m_modules[i];
        const LiveModuleState s = m_hub.State(static_cast<int>(i));
        if (!s.identified || m.startFailed) continue;
        if (!m.link) {
            // The serial names the topics, so the connection starts once it is known.
            m.serial = s.info.serial;
            MqttLinkOptions o;
            o.url = m_options.url;
            o.password = m_options.password;
            o.clientId = m_options.clientPrefix + "-" + MqttTopicId(m.serial) + "-" + RandomSuffix();
            o.willTopic = MqttAvailabilityTopic(m_options.url.prefix, m.serial);
            o.willPayload = "offline";
            m.link = std::make_unique<MqttLink>(o);
            m.plan = std::make_unique<MqttFeedPlan>(m_options.url.prefix, m.serial, m_options.energiesIntervalMs);
            std::string error;
            if (!m.link->Start(&error)) {
                m_log(error);
                m.startFailed = true;
                m.link.reset();
                continue;
            }
        }
        anyLink = true;
        if (!m.link->Connected()) {
            anyAway = true;
            continue;
        }
        m.plan->SetThresholds(s.thresholds);
        std::vector<MqttMessage> out;
        const bool online = s.info.link == LiveLink::Connected;
        if (m.link->Connections() != m.connections) {
            // A new connection: what is retained goes again, and the state with the next record.
            m.connections = m.link->Connections();
            m.plan->Resend();
            if (m_options.discovery)
                for (MqttMessage& d : MqttDiscoveryMessages(m_options.url.prefix, m.serial, s.info.name, s.info.version))
                    out.push_back(std::move(d));
            out.push_back({MqttAvailabilityTopic(m_options.url.prefix, m.serial), online ? "online" : "offline", true});
            m.online = online;
            m.recordSeq = s.recordSeq;
            if (s.recordSeq && online) m.plan->Offer(now, s.epochMs, s.record, &out);
        }
        if (online != m.online) {
            m.online = online;
            out.push_back({MqttAvailabilityTopic(m_options.url.prefix, m.serial), online ? "online" : "offline", true});
        }
        if (s.recordSeq != m.recordSeq) {
            m.recordSeq = s.recordSeq;
            m.plan->Offer(now, s.epochMs, s.record, &out);
        }
        m.plan->Tick(now, &out);
        Publish(m, out);
        const int64_t due = m.plan->NextDueMs();
        if (due >= 0 && (nextDue < 0 || due < nextDue)) nextDue = due;
    }
    if (anyLink && anyAway && !m_away) {
        m_away = true;
        m_log("MQTT: the broker at " + m_options.url.host + ":" + std::to_string(m_options.url.port) +
              (m_everConnected ? " went away" : " does not answer") + "; the live view goes on, reconnecting");
    } else if (anyLink && !anyAway && (m_away || !m_everConnected)) {
        if (m_away) m_log("MQTT: connected to the broker at " + m_options.url.host + ":" + std::to_string(m_options.url.port) + " again");
        m_away = false;
        m_everConnected = true;
    }
    if (nextDue >= 0) m_dueTimer.start(static_cast<int>(std::max<int64_t>(0, nextDue - now)));
}

void MqttFeed::Stop()
{
    m_dueTimer.stop();
    m_watchTimer.stop();
    for (Module& m : m_modules) {
        if (!m.link) continue;
        m.link->PublishAndWait({MqttAvailabilityTopic(m_options.url.prefix, m.serial), "offline", true}, 1000);
        m.link->Stop();
        m.link.reset();
    }
}
