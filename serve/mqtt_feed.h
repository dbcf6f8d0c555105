// The modules' live state into an MQTT broker: one connection per module (each with its own
// last will on <prefix>/<id>/availability), what to publish and when from MqttFeedPlan. Runs on
// the serving thread from Pump(); never waits for the broker. A broker that goes away is said
// once (log) and once again when it is back.
#pragma once

#include "mqtt_link.h"
#include "serve/core/live_hub.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct MqttFeedOptions {
    MqttUrl url;
    std::string password;
    int64_t energiesIntervalMs = 1000;
    bool discovery = false;
    std::string clientPrefix = "halvex8k";  // client ids: <clientPrefix>-<id>-<pid-ish>
};

class MqttFeed : public QObject {
    Q_OBJECT
public:
    MqttFeed(LiveHub& hub, MqttFeedOptions options, std::function<void(const std::string&)> log,
             QObject* parent = nullptr);
    ~MqttFeed() override;  // Stop()
    void Pump();
    // Every module offline (retained), then the connections close.
    void Stop();

private:
    struct Module {
        std::unique_ptr<MqttLink> link;
        std::unique_ptr<MqttFeedPlan> plan;
        std::string serial;
        uint64_t recordSeq = 0, thresholdsSeq = 0, linkSeq = 0, connections = 0;
        bool online = false;
        bool startFailed = false;
    };
    void Publish(Module& m, const std::vector<MqttMessage>& messages);

    LiveHub& m_hub;
    MqttFeedOptions m_options;
    std::function<void(const std::string&)> m_log;
    std::vector<Module> m_modules;
    QTimer m_dueTimer;
    QTimer m_watchTimer;  // notices a reconnect while no record comes
    bool m_away = false;
    bool m_everConnected = false;
};
