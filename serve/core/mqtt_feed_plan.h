// What goes to the MQTT broker for one module, and when; no network here.
//
// Topics under <prefix>/<id>/ (id: the serial with anything but [A-Za-z0-9_.-] made '_'):
//   state         none | moving | motionless | both, retained, on change
//   range_m       metres, two decimals, on change, at most 10 a second
//   energies      the live record object with the thresholds, at most once an interval (1 s)
//   availability  online | offline, retained (offline is also the connection's last will)
#pragma once

#include "live_json.h"
#include "rate_gate.h"

#include <cstdint>
#include <string>
#include <vector>

struct MqttUrl {
    bool tls = false;
    std::string user, host;
    int port = 1883;
    std::string prefix;
};
// mqtt[s]://[user@]host[:port]/prefix. A password in the URL is refused (it would be seen in
// the process list and in logs); the error text never repeats the URL.
bool ParseMqttUrl(const std::string& url, MqttUrl* out, std::string* error);

std::string MqttTopicId(const std::string& serial);

struct MqttMessage {
    std::string topic, payload;
    bool retain = false;
};

// Retained discovery messages for a home-automation hub: a presence binary sensor (occupancy,
// on for anything but "none") and a range sensor (metres), one device per module.
std::vector<MqttMessage> MqttDiscoveryMessages(const std::string& prefix, const std::string& serial,
                                               const std::string& name, const std::string& version);
std::string MqttAvailabilityTopic(const std::string& prefix, const std::string& serial);

class MqttFeedPlan {
public:
    MqttFeedPlan(std::string prefix, std::string serial, int64_t energiesIntervalMs);

    // A record that arrived at nowMs (steady clock) and epochMs (wall clock).
    void Offer(int64_t nowMs, int64_t epochMs, const RealtimeRecord& record, std::vector<MqttMessage>* out);
    void SetThresholds(const LiveThresholds& thresholds) { m_thresholds = thresholds; }
    // Messages that waited for their interval and are due at nowMs.
    void Tick(int64_t nowMs, std::vector<MqttMessage>* out);
    // The earliest time a waiting message is due; -1 when none waits.
    int64_t NextDueMs() const;
    // After a reconnect to the broker: the state goes again with the next record.
    void Resend();

private:
    std::string Topic(const char* leaf) const;
    void EmitRange(std::vector<MqttMessage>* out);
    void EmitEnergies(std::vector<MqttMessage>* out);

    std::string m_prefix, m_serial;
    LiveThresholds m_thresholds;
    RateGate m_rangeGate{100};
    RateGate m_energyGate;
    std::string m_lastState, m_lastRange, m_pendingRange;
    RealtimeRecord m_record;
    int64_t m_recordEpochMs = 0;
};
