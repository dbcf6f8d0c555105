// Listener registration and the notifications told to them.
#include "radar_device_impl.h"

#include <algorithm>

namespace hxdev {

// A listener is held once: adding it again only replaces its context and still returns 1. Null
// returns 0.
int CRadarDevice::AddListener(IRadarDeviceListener* listener, uint64_t context)
{
    if (!listener) return 0;
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    for (auto& entry : m_listeners) {
        if (entry.first == listener) {
            entry.second = context;
            return 1;
        }
    }
    m_listeners.emplace_back(listener, context);
    return 1;
}

// Called from another thread, this waits until a running round of notifications ends. Called from
// inside a callback, the recursive mutex lets it through.
int CRadarDevice::DelListener(IRadarDeviceListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [listener](const auto& entry) { return entry.first == listener; });
    if (it == m_listeners.end()) return 0;
    m_listeners.erase(it);
    return 1;
}

void CRadarDevice::NotifyConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    // The loop runs over a copy so that a callback may add or remove listeners. An entry removed
    // meanwhile, or registered again with another context, no longer matches the live list and is
    // skipped; one added during the round is not called.
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), std::make_pair(listener, context)) != m_listeners.end())
            listener->OnRadarDeviceConnected(this, context);
    }
}

// Unlike NotifySpeed this waits for the listener mutex, so a link lost during OpenTransport's
// announcement is reported after it.
void CRadarDevice::NotifyDisconnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), std::make_pair(listener, context)) != m_listeners.end())
            listener->OnRadarDeviceDisconnected(this, context);
    }
}

void CRadarDevice::NotifySpeed(uint64_t rx, uint64_t tx)
{
    // Never let a busy listener stall the I/O thread: skip this update instead.
    std::unique_lock<std::recursive_mutex> lock(m_listenerMutex, std::try_to_lock);
    // The skipped figures are not carried over, as IoThreadMain resets its counters either way.
    if (!lock.owns_lock()) return;
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) listener->OnRadarDeviceUpdateTransferSpeed(this, rx, tx);
}

}  // namespace hxdev
