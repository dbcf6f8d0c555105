// One connection to the MQTT broker (libmosquitto's threaded client), with its last will.
// Connecting, the back-off between attempts (1 s doubling to 30 s) and the keep-alive run on
// the library's own thread; Publish never waits for the network: without a connection it
// drops the message and returns false.
#pragma once

#include "serve/core/mqtt_feed_plan.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <string>

struct mosquitto;

struct MqttLinkOptions {
    MqttUrl url;
    std::string password;  // empty: none
    std::string clientId;
    std::string willTopic, willPayload;  // retained, QoS 1
};

class MqttLink {
public:
    explicit MqttLink(MqttLinkOptions options);
    ~MqttLink();  // Stop()
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Starts connecting; false with a text when the client cannot even be set up.
    bool Start(std::string* error);
    // Disconnects cleanly (so the will is not sent) and ends the library's thread.
    void Stop();
    bool Connected() const { return m_connected.load(); }
    // Grows with every successful connection (the first included).
    uint64_t Connections() const { return m_connections.load(); }
    bool Publish(const MqttMessage& message, int qos);
    // QoS 1, and waits (at most timeoutMs) for the broker to take it: the last words before Stop.
    bool PublishAndWait(const MqttMessage& message, int timeoutMs);

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnPublish(mosquitto*, void* self, int mid);

    MqttLinkOptions m_options;
    mosquitto* m_mosq = nullptr;
    bool m_loop = false;
    std::atomic<bool> m_connected{false};
    std::atomic<uint64_t> m_connections{0};
    std::mutex m_ackMutex;
    std::condition_variable m_ackCv;
    int m_ackedMid = -1;
};
