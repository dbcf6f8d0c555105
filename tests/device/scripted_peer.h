// A scripted module for tests: records every frame the library writes and answers through a
// responder, delivering each answer chunk as one separate read (so tests control how bytes are
// split). Registered under a port number like the in-process simulator.
#pragma once

#include "device/radar_transport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace hxtest {

using Bytes = std::vector<uint8_t>;

class ScriptedPeer {
public:
    // Gets what the library wrote (one whole frame per call) and returns the chunks to send back.
    using Responder = std::function<std::vector<Bytes>(const Bytes& written)>;

    void SetResponder(Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }
    // Queues bytes for the library, one read per chunk.
    void Inject(const Bytes& chunk)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inbound.push_back(chunk);
        m_cv.notify_all();
    }
    void DropLink()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_linkUp = false;
        m_cv.notify_all();
    }
    // The link goes down right after the next write (a module that vanishes mid-command).
    void DropOnNextWrite()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dropOnWrite = true;
    }
    std::vector<Bytes> Written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    void ClearWritten()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.clear();
    }

    // Transport side.
    bool Write(const uint8_t* data, size_t len)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_linkUp) return false;
        m_written.emplace_back(data, data + len);
        if (m_dropOnWrite) {
            m_linkUp = false;
            m_cv.notify_all();
            return true;
        }
        if (m_responder) {
            for (auto& chunk : m_responder(m_written.back())) m_inbound.push_back(std::move(chunk));
            m_cv.notify_all();
        }
        return true;
    }
    int Read(uint8_t* out, size_t capacity, int waitMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(waitMs),
                      [&] { return !m_inbound.empty() || !m_linkUp || m_woken; });
        m_woken = false;
        if (!m_inbound.empty()) {
            Bytes& front = m_inbound.front();
            const size_t n = std::min(capacity, front.size());
            std::copy(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n), out);
            front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
            if (front.empty()) m_inbound.pop_front();
            return static_cast<int>(n);
        }
        return m_linkUp ? 0 : -1;
    }
    void Wake()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    Responder m_responder;
    std::deque<Bytes> m_inbound;
    std::vector<Bytes> m_written;
    bool m_linkUp = true;
    bool m_woken = false;
    bool m_dropOnWrite = false;
};

class ScriptedTransport final : public hxdev::IRadarTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<ScriptedPeer> peer) : m_peer(std::move(peer)) {}
    bool Open(std::string*) override { return true; }
    void Close() override {}
    bool Write(const uint8_t* data, size_t len, int) override { return m_peer->Write(data, len); }
    int Read(uint8_t* buffer, size_t capacity, int waitMs) override { return m_peer->Read(buffer, capacity, waitMs); }
    void Wake() override { m_peer->Wake(); }

private:
    std::shared_ptr<ScriptedPeer> m_peer;
};

// Registers a fresh peer under a port number for the lifetime of this object.
class ScriptedPort {
public:
    explicit ScriptedPort(const std::string& name) : peer(std::make_shared<ScriptedPeer>())
    {
        auto p = peer;
        number = hxdev::RegisterRadarTransportPort(name, "scripted peer", [p](const hxdev::SerialLineSettings&) {
            return std::unique_ptr<hxdev::IRadarTransport>(new ScriptedTransport(p));
        });
    }
    ~ScriptedPort() { hxdev::UnregisterRadarTransportPort(number); }
    std::shared_ptr<ScriptedPeer> peer;
    int number = 0;
};

// Frame helpers written out by hand in the tests; this only concatenates.
inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace hxtest
