#include "mqtt_feed_plan.h"

#include <cctype>
#include <charconv>

namespace {

bool ValidPrefix(const std::string& p)
{
    if (p.empty() || p.size() > 200 || p.front() == '/' || p.back() == '/') return false;
    for (unsigned char c : p)
        if (c < 0x20 || c == '+' || c == '#' || c == 0x7F) return false;
    return p.find("//") == std::string::npos;
}

}  // namespace

bool ParseMqttUrl(const std::string& url, MqttUrl* out, std::string* error)
{
    MqttUrl u;
    std::string rest;
    if (url.rfind("mqtt://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("mqtts://", 0) == 0) {
        u.tls = true;
        u.port = 8883;
        rest = url.substr(8);
    } else {
        *error = "--mqtt takes mqtt://[user@]host[:port]/prefix or mqtts://...";
        return false;
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    u.prefix = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        u.user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        if (u.user.find(':') != std::string::npos) {
            *error = "--mqtt: a password does not belong in the URL (set HX_MQTT_PASSWORD or use --mqtt-password-file)";
            return false;
        }
        if (u.user.empty()) {
            *error = "--mqtt: empty user name before '@'";
            return false;
        }
    }
    std::string port;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            *error = "--mqtt: unclosed '[' in the host";
            return false;
        }
        u.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                *error = "--mqtt: text after the host";
                return false;
            }
            port = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        u.host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (u.host.empty()) {
        *error = "--mqtt: no host";
        return false;
    }
    for (unsigned char c : u.host)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_') {
            *error = "--mqtt: the host holds characters a host name cannot";
            return false;
        }
    if (!port.empty() || (authority.find(':') != std::string::npos && authority[0] != '[')) {
        int p = 0;
        const auto r = std::from_chars(port.data(), port.data() + port.size(), p);
        if (port.empty() || r.ec != std::errc() || r.ptr != port.data() + port.size() || p < 1 || p > 65535) {
            *error = "--mqtt: the port is a number from 1 to 65535";
            return false;
        }
        u.port = p;
    }
    if (u.prefix.empty()) u.prefix = "halvex8k";
    if (!ValidPrefix(u.prefix)) {
        *error = "--mqtt: the topic prefix may not hold '+', '#', control characters, empty levels or a leading or "
                 "trailing '/'";
        return false;
    }
    *out = std::move(u);
    return true;
}

std::string MqttTopicId(const std::string& serial)
{
    std::string id;
    for (unsigned char c : serial) id += std::isalnum(c) || c == '_' || c == '-' || c == '.' ? static_cast<char>(c) : '_';
    return id.empty() ? std::string("unknown") : id;
}

std::string MqttAvailabilityTopic(const std::string& prefix, const std::string& serial)
{
    return prefix + "/" + MqttTopicId(serial) + "/availability";
}

std::vector<MqttMessage> MqttDiscoveryMessages(const std::string& prefix, const std::string& serial,
                                               const std::string& name, const std::string& version)
{
    const std::string id = MqttTopicId(serial);
    const std::string base = prefix + "/" + id + "/";
    const std::string device = "\"device\":{\"identifiers\":[" + JsonQuote("halvex8k_" + id) +
                               "],\"name\":" + JsonQuote(name) + ",\"model\":\"Halvex8K\",\"sw_version\":" +
                               JsonQuote(version) + "}";
    const std::string common = "\"availability_topic\":" + JsonQuote(base + "availability") +
                               ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"," + device;
    std::vector<MqttMessage> out;
    out.push_back({"homeassistant/binary_sensor/halvex8k_" + id + "/presence/config",
                   "{\"name\":" + JsonQuote(name + " presence") + ",\"unique_id\":" +
                       JsonQuote("halvex8k_" + id + "_presence") + ",\"device_class\":\"occupancy\",\"state_topic\":" +
                       JsonQuote(base + "state") +
                       ",\"value_template\":\"{{ 'OFF' if value == 'none' else 'ON' }}\",\"payload_on\":\"ON\","
                       "\"payload_off\":\"OFF\"," +
                       common + "}",
                   true});
    out.push_back({"homeassistant/sensor/halvex8k_" + id + "/range/config",
                   "{\"name\":" + JsonQuote(name + " range") + ",\"unique_id\":" +
                       JsonQuote("halvex8k_" + id + "_range") +
                       ",\"device_class\":\"distance\",\"unit_of_measurement\":\"m\",\"state_class\":\"measurement\","
                       "\"state_topic\":" +
                       JsonQuote(base + "range_m") + "," + common + "}",
                   true});
    return out;
}

MqttFeedPlan::MqttFeedPlan(std::string prefix, std::string serial, int64_t energiesIntervalMs)
    : m_prefix(std::move(prefix)), m_serial(std::move(serial)), m_energyGate(energiesIntervalMs > 0 ? energiesIntervalMs : 1)
{
}

std::string MqttFeedPlan::Topic(const char* leaf) const { return m_prefix + "/" + MqttTopicId(m_serial) + "/" + leaf; }

void MqttFeedPlan::Offer(int64_t nowMs, int64_t epochMs, const RealtimeRecord& record, std::vector<MqttMessage>* out)
{
    m_record = record;
    m_recordEpochMs = epochMs;
    const std::string state = LiveStateName(record.targetState);
    if (state != m_lastState) {
        m_lastState = state;
        out->push_back({Topic("state"), state, true});
    }
    const std::string range = JsonNumber(RangeMetres(record), 2);
    m_pendingRange = range;
    if (range != m_lastRange && m_rangeGate.Offer(nowMs)) EmitRange(out);
    if (m_energyGate.Offer(nowMs)) EmitEnergies(out);
}

void MqttFeedPlan::Tick(int64_t nowMs, std::vector<MqttMessage>* out)
{
    // A range that went back to the one published meanwhile is not sent again.
    if (m_rangeGate.TakeDue(nowMs) && m_pendingRange != m_lastRange) EmitRange(out);
    if (m_energyGate.TakeDue(nowMs)) EmitEnergies(out);
}

int64_t MqttFeedPlan::NextDueMs() const
{
    int64_t due = -1;
    if (m_rangeGate.Pending()) due = m_rangeGate.DueMs();
    if (m_energyGate.Pending() && (due < 0 || m_energyGate.DueMs() < due)) due = m_energyGate.DueMs();
    return due;
}

void MqttFeedPlan::Resend()
{
    m_lastState.clear();
    m_lastRange.clear();
    m_rangeGate.Reset();
    m_energyGate.Reset();
}

void MqttFeedPlan::EmitRange(std::vector<MqttMessage>* out)
{
    m_lastRange = m_pendingRange;
    out->push_back({Topic("range_m"), m_lastRange, false});
}

void MqttFeedPlan::EmitEnergies(std::vector<MqttMessage>* out)
{
    std::string json = LiveRecordJson(m_serial, m_recordEpochMs, m_record);
    const std::string thresholds = LiveThresholdsJson(m_serial, m_thresholds);
    // {"serial":..,"thresholds":{...}} -> ,"thresholds":{...}
    const size_t key = thresholds.find(",\"thresholds\"");
    json.pop_back();
    json += thresholds.substr(key, thresholds.size() - key - 1) + "}";
    out->push_back({Topic("energies"), json, false});
}
