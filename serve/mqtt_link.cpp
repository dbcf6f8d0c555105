#include "mqtt_link.h"

#include <mosquitto.h>

#include <chrono>
#include <mutex>

namespace {

void InitLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

constexpr int kKeepAliveS = 10;

}  // namespace

MqttLink::MqttLink(MqttLinkOptions options) : m_options(std::move(options)) {}

MqttLink::~MqttLink() { Stop(); }

bool MqttLink::Start(std::string* error)
{
    InitLibraryOnce();
    m_mosq = mosquitto_new(m_options.clientId.c_str(), true, this);
    if (!m_mosq) {
        *error = "MQTT: cannot create a client";
        return false;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_mosq, &MqttLink::OnConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttLink::OnDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttLink::OnPublish);
    mosquitto_reconnect_delay_set(m_mosq, 1, 30, true);
    if (!m_options.url.user.empty() &&
        mosquitto_username_pw_set(m_mosq, m_options.url.user.c_str(),
                                  m_options.password.empty() ? nullptr : m_options.password.c_str()) != MOSQ_ERR_SUCCESS) {
        *error = "MQTT: the user name is not usable";
        return false;
    }
    if (m_options.url.tls) {
        // The system's CA store; the broker's name is checked against its certificate.
        if (mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1) != MOSQ_ERR_SUCCESS) {
            *error = "MQTT: TLS is not available in this libmosquitto";
            return false;
        }
    }
    if (!m_options.willTopic.empty() &&
        mosquitto_will_set(m_mosq, m_options.willTopic.c_str(), static_cast<int>(m_options.willPayload.size()),
                           m_options.willPayload.data(), 1, true) != MOSQ_ERR_SUCCESS) {
        *error = "MQTT: the last will's topic is not valid";
        return false;
    }
    // A broker that is away now is retried by the library's thread with the back-off.
    mosquitto_connect_async(m_mosq, m_options.url.host.c_str(), m_options.url.port, kKeepAliveS);
    if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        *error = "MQTT: cannot start the client's thread";
        return false;
    }
    m_loop = true;
    return true;
}

void MqttLink::Stop()
{
    if (!m_mosq) return;
    mosquitto_disconnect(m_mosq);
    if (m_loop) mosquitto_loop_stop(m_mosq, false);
    m_loop = false;
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    m_connected.store(false);
}

bool MqttLink::Publish(const MqttMessage& message, int qos)
{
    if (!m_mosq || !m_connected.load()) return false;
    return mosquitto_publish(m_mosq, nullptr, message.topic.c_str(), static_cast<int>(message.payload.size()),
                             message.payload.data(), qos, message.retain) == MOSQ_ERR_SUCCESS;
}

bool MqttLink::PublishAndWait(const MqttMessage& message, int timeoutMs)
{
    if (!m_mosq || !m_connected.load()) return false;
    int mid = 0;
    std::unique_lock<std::mutex> lock(m_ackMutex);
    if (mosquitto_publish(m_mosq, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                          message.payload.data(), 1, message.retain) != MOSQ_ERR_SUCCESS)
        return false;
    return m_ackCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_ackedMid >= mid; });  // acks come in order of the messages
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid)
{
    auto* link = static_cast<MqttLink*>(self);
    {
        std::lock_guard<std::mutex> lock(link->m_ackMutex);
        link->m_ackedMid = mid;
    }
    link->m_ackCv.notify_all();
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc)
{
    auto* link = static_cast<MqttLink*>(self);
    if (rc != 0) return;
    link->m_connected.store(true);
    link->m_connections.fetch_add(1);
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int)
{
    static_cast<MqttLink*>(self)->m_connected.store(false);
}
