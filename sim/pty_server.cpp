#include "pty_server.h"

#include "pty_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hxsim {

namespace {
// Longest sleep of the pump with nothing due (Stop and DropLink wake it at once anyway).
constexpr int kIdleWaitMs = 200;
// Bytes the pty has not taken yet; beyond this the oldest are lost.
constexpr size_t kMaxBacklog = 4096;
// A port that nobody reads loses what arrives, as a UART's receiver would: once the slave's
// queue has not shrunk for this long, it is emptied. A client that reads keeps everything.
constexpr uint64_t kUnreadDiscardMs = 1000;
}  // namespace

struct PtySimulatorServer::Impl {
    explicit Impl(const SimOptions& o) : sim(o) {}

    void Pump()
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        uint64_t advanced = 0;
        std::vector<uint8_t> buf(4096);
        std::deque<uint8_t> backlog;
        input.clear();
        inputCredit = 0;
        inputClockUs = 0;
        size_t lastQueued = 0;
        uint64_t lastProgress = 0;
        int waitMs = 0;
        while (!stop.load()) {
            // Sleeps until the host writes, the pty has room again, or the module has
            // something due: no fixed tick of its own to add to what is measured.
            const long n = port.Read(buf.data(), buf.size(), waitMs, !backlog.empty());
            std::lock_guard<std::mutex> lock(mutex);
            if (n < 0 || dropRequested.load()) {
                port.Close();
                break;
            }
            // Read since the last wake-up? Measured before anything new is written.
            const size_t unread = port.SlaveQueued();
            bool progress = unread == 0 || unread < lastQueued;
            const auto elapsed = static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            if (elapsed > advanced) {
                sim.Advance(elapsed - advanced);
                advanced = elapsed;
            }
            if (n > 0) input.insert(input.end(), buf.begin(), buf.begin() + n);
            FeedInput(elapsedUs(Clock::now() - start));
            if (!sim.LinkUp()) {
                port.Close();
                break;
            }
            size_t got;
            while ((got = sim.HostRead(buf.data(), buf.size())) > 0) backlog.insert(backlog.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
            while (backlog.size() > kMaxBacklog) backlog.pop_front();
            while (!backlog.empty()) {
                const size_t chunk = std::min(backlog.size(), buf.size());
                std::copy(backlog.begin(), backlog.begin() + static_cast<std::ptrdiff_t>(chunk), buf.begin());
                const long w = port.Write(buf.data(), chunk);
                if (w <= 0) break;
                backlog.erase(backlog.begin(), backlog.begin() + w);
            }
            const size_t queued = port.SlaveQueued();
            progress = progress || queued == 0;
            if (progress) lastProgress = elapsed;
            lastQueued = queued;
            if (queued > 0 && elapsed - lastProgress >= kUnreadDiscardMs) {
                port.FlushSlaveInput();
                backlog.clear();
                lastQueued = 0;
                lastProgress = elapsed;
            }
            waitMs = NextWaitMs(elapsed, elapsedUs(Clock::now() - start), queued > 0 ? lastProgress : UINT64_MAX);
        }
        running.store(false);
    }

    // Milliseconds until the next thing due: the module's next event, the paced input's next
    // complete delivery, or the discard of output nobody reads. Called with the mutex held.
    int NextWaitMs(uint64_t elapsedMs, uint64_t nowUs, uint64_t unreadSinceMs)
    {
        uint64_t wait = kIdleWaitMs;
        const uint64_t event = sim.NextEventMs();
        if (event != UINT64_MAX) wait = std::min<uint64_t>(wait, event > sim.NowMs() ? event - sim.NowMs() : 0);
        const int baud = sim.PacingBaud();
        if (!input.empty() && baud > 0) {
            // All that is waiting, delivered: the module answers a frame once its last byte is in.
            const double missing = static_cast<double>(input.size()) - inputCredit;
            const double us = missing * 10.0e6 / baud - static_cast<double>(nowUs - inputClockUs);
            wait = std::min<uint64_t>(wait, us <= 0 ? 0 : static_cast<uint64_t>(us / 1000.0) + 1);
        }
        if (unreadSinceMs != UINT64_MAX) {
            const uint64_t due = unreadSinceMs + kUnreadDiscardMs;
            wait = std::min<uint64_t>(wait, due > elapsedMs ? due - elapsedMs : 0);
        }
        return static_cast<int>(wait);
    }

    static uint64_t elapsedUs(std::chrono::steady_clock::duration d)
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    }

    // With pacing on, the module takes the host's bytes no faster than its line speed (10 bits
    // a byte), as a real UART would; unpaced, everything at once.
    void FeedInput(uint64_t nowUs)
    {
        const int baud = sim.PacingBaud();
        if (baud <= 0 || input.empty()) {
            if (!input.empty()) {
                std::vector<uint8_t> all(input.begin(), input.end());
                input.clear();
                sim.HostWrite(all.data(), all.size());
            }
            inputCredit = 0;
            inputClockUs = nowUs;
            return;
        }
        inputCredit += static_cast<double>(nowUs - inputClockUs) * baud / 10.0 / 1e6;
        inputClockUs = nowUs;
        const size_t take = std::min(input.size(), static_cast<size_t>(inputCredit));
        if (take == 0) return;
        inputCredit -= static_cast<double>(take);
        std::vector<uint8_t> chunk(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(take));
        sim.HostWrite(chunk.data(), chunk.size());
    }

    std::deque<uint8_t> input;  // host bytes not yet taken by the paced module
    double inputCredit = 0;
    uint64_t inputClockUs = 0;

    mutable std::mutex mutex;
    ModuleSimulator sim;
    PtyPort port;
    std::string path;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<bool> running{false};
    std::atomic<bool> dropRequested{false};
};

PtySimulatorServer::PtySimulatorServer(const SimOptions& options) : m_impl(std::make_unique<Impl>(options)) {}

PtySimulatorServer::~PtySimulatorServer() { Stop(); }

bool PtySimulatorServer::Start(std::string* error)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (!m_impl->port.Open(error)) return false;
        m_impl->path = m_impl->port.SlavePath();
    }
    m_impl->stop.store(false);
    m_impl->dropRequested.store(false);
    m_impl->running.store(true);
    m_impl->thread = std::thread([this] { m_impl->Pump(); });
    return true;
}

void PtySimulatorServer::Stop()
{
    m_impl->stop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->port.Wake();
    }
    if (m_impl->thread.joinable()) m_impl->thread.join();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->port.Close();
    m_impl->running.store(false);
}

std::string PtySimulatorServer::DevicePath() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->path;
}

void PtySimulatorServer::WithSimulator(const std::function<void(ModuleSimulator&)>& fn)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    fn(m_impl->sim);
    m_impl->port.Wake();  // what fn changed may be due sooner than the pump's sleep
}

void PtySimulatorServer::DropLink()
{
    // The pump owns the descriptors while it runs; ask it and wait until it has let go.
    m_impl->dropRequested.store(true);
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->port.Wake();
    }
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->port.Close();
}

bool PtySimulatorServer::Running() const { return m_impl->running.load(); }

}  // namespace hxsim
