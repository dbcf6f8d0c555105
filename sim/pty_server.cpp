#include "pty_server.h"

#include "pty_port.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hxsim {

namespace {
constexpr int kPollMs = 2;
// Bytes the pty has not taken yet; beyond this the oldest are lost.
constexpr size_t kMaxBacklog = 4096;
// A port that nobody reads loses what arrives, as a UART's receiver would: once the slave's
// queue has not shrunk for this long, it is emptied. A client that reads keeps everything.
constexpr uint64_t kUnreadDiscardMs = 1000;
}  // namespace

struct PtySimulatorServer::Impl {
    explicit Impl(const SimOptions& o) : sim(o) {}

    void Pump() {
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
        while (!stop.load()) {
            const long n = port.Read(buf.data(), buf.size(), kPollMs);
            std::lock_guard<std::mutex> lock(mutex);
            if (n < 0 || dropRequested.load()) {
                port.Close();
                break;
            }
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
            if (queued == 0 || queued < lastQueued) lastProgress = elapsed;
            lastQueued = queued;
            if (queued > 0 && elapsed - lastProgress >= kUnreadDiscardMs) {
                port.FlushSlaveInput();
                backlog.clear();
                lastQueued = 0;
                lastProgress = elapsed;
            }
        }
        running.store(false);
    }

    static uint64_t elapsedUs(std::chrono::steady_clock::duration d) {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    }

    // With pacing on, the module takes the host's bytes no faster than its line speed (10 bits
    // a byte), as a real UART would; unpaced, everything at once.
    void FeedInput(uint64_t nowUs) {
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

bool PtySimulatorServer::Start(std::string* error) {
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

void PtySimulatorServer::Stop() {
    m_impl->stop.store(true);
    if (m_impl->thread.joinable()) m_impl->thread.join();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->port.Close();
    m_impl->running.store(false);
}

std::string PtySimulatorServer::DevicePath() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->path;
}

void PtySimulatorServer::WithSimulator(const std::function<void(ModuleSimulator&)>& fn) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    fn(m_impl->sim);
}

void PtySimulatorServer::DropLink() {
    // The pump owns the descriptors while it runs; ask it and wait until it has let go.
    m_impl->dropRequested.store(true);
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->port.Close();
}

bool PtySimulatorServer::Running() const { return m_impl->running.load(); }

}  // namespace hxsim
