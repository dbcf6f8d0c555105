/*
 * Relays bytes between a module's serial device and a pseudo-terminal opened for the tool,
 * damaging, delaying or cutting the traffic in each direction. Start opens both ends and launches
 * the pump thread, which reads a chunk from one side, lets Pass apply the rewrite and faults and
 * queue the result, and has Deliver write what is due to the other side. Faults and rewrites can
 * change while the pump runs, so a mutex guards them. The queues and the random generator have no
 * lock: the pump alone uses them while it runs, and Stop joins it before clearing the queues.
 */
#include "pty_fault_proxy.h"

#include "sim/pty_port.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#if !defined(_WIN32)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace hxtest {

using Clock = std::chrono::steady_clock;

namespace {

struct Held {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

}  // namespace

struct PtyFaultProxy::Impl {
    std::string modulePath;
    std::mt19937 rng;
    mutable std::mutex mutex;  // faults, rewrites
    ProxyFaults faults[2];
    PtyFaultProxy::Rewrite rewrite[2];
    hxsim::PtyPort tool;
    int module = -1;
    std::thread pump;
    std::atomic<bool> stop{false};
    // Set only when a rewrite or the byte limit cut the line, not by Stop or by a failed read or
    // write.
    std::atomic<bool> hungUp{false};
    // Counts bytes after the rewrite but before losses and duplicates. Start and Stop leave it
    // alone, so the count carries on over a restart.
    std::atomic<uint64_t> passed[2] = {0, 0};
    std::deque<Held> queue[2];

    explicit Impl(std::string path, uint32_t seed) : modulePath(std::move(path)), rng(seed) {}

    // The faults of direction d applied to a chunk just read; false once the line must go.
    bool Pass(int d, std::vector<uint8_t> chunk)
    {
        ProxyFaults f;
        PtyFaultProxy::Rewrite rw;
        {
            // Settings are copied out so that the rewrite callback runs without the lock held and
            // one chunk sees a single consistent set.
            std::lock_guard<std::mutex> lock(mutex);
            f = faults[d];
            rw = rewrite[d];
        }
        // A false result asks for a hang-up, but the chunk is still processed and queued.
        bool hangUp = rw && !rw(chunk);
        const uint64_t before = passed[d].fetch_add(chunk.size());
        if (f.hangUpAtByte >= 0 && before + chunk.size() >= static_cast<uint64_t>(f.hangUpAtByte)) {
            // Only bytes up to the limit go through. With a limit of 100, 90 already passed and a
            // chunk of 20, the first 10 are kept; once the limit is behind, nothing is.
            chunk.resize(static_cast<size_t>(f.hangUpAtByte) > before ? static_cast<size_t>(f.hangUpAtByte - before) : 0);
            hangUp = true;
        }
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<uint8_t> out;
        out.reserve(chunk.size() * 2);
        for (uint8_t b : chunk) {
            // Loss is decided first, then corruption flips one bit, then duplication repeats the
            // byte as corrupted. A zero rate draws no random number for its test.
            if (f.dropRate > 0 && u(rng) < f.dropRate) continue;
            if (f.corruptRate > 0 && u(rng) < f.corruptRate) b ^= static_cast<uint8_t>(1u << (rng() % 8));
            out.push_back(b);
            if (f.duplicateRate > 0 && u(rng) < f.duplicateRate) out.push_back(b);
        }
        if (!out.empty()) queue[d].push_back({Clock::now() + std::chrono::milliseconds(f.delayMs), std::move(out)});
        return !hangUp;
    }

#if !defined(_WIN32)
    // Writes what is due in direction d; false when the receiving side failed.
    bool Deliver(int d)
    {
        const auto now = Clock::now();
        // Only the front is examined, so a chunk given a shorter delay waits behind an earlier one
        // and byte order is kept.
        while (!queue[d].empty() && queue[d].front().due <= now) {
            Held& h = queue[d].front();
            long n = 0;
            if (d == ToTool) {
                n = tool.Write(h.bytes.data(), h.bytes.size());
            } else {
                const ssize_t w = ::write(module, h.bytes.data(), h.bytes.size());
                // A full queue or an interrupted call counts as nothing written, to be retried;
                // other errors end the relay.
                n = w < 0 ? ((errno == EAGAIN || errno == EINTR) ? 0 : -1) : static_cast<long>(w);
            }
            if (n < 0) return false;
            if (n == 0) break;  // the receiver's queue is full: again on the next turn
            // After a partial write the remainder stays at the front and goes out before later
            // chunks.
            h.bytes.erase(h.bytes.begin(), h.bytes.begin() + n);
            if (h.bytes.empty()) queue[d].pop_front();
        }
        return true;
    }

    void Run()
    {
        uint8_t buf[4096];
        bool up = true;
        while (!stop.load() && up) {
            const long got = tool.Read(buf, sizeof buf, 1);
            if (got < 0) break;
            if (got > 0) up = Pass(ToModule, std::vector<uint8_t>(buf, buf + got));
            pollfd pfd{module, POLLIN, 0};
            // The one-millisecond wait keeps an idle loop turning, so delayed chunks are noticed
            // when they fall due.
            if (up && ::poll(&pfd, 1, 1) > 0 && (pfd.revents & POLLIN)) {
                const ssize_t n = ::read(module, buf, sizeof buf);
                if (n > 0) up = Pass(ToTool, std::vector<uint8_t>(buf, buf + n));
            }
            if (!Deliver(ToModule) || !Deliver(ToTool)) break;
        }
        if (!up) {
            // What had passed before the hang-up still arrives, then the tool's port vanishes.
            Deliver(ToModule);
            Deliver(ToTool);
            tool.Close();
            hungUp.store(true);
        }
    }
#endif
};

PtyFaultProxy::PtyFaultProxy(std::string modulePath, uint32_t seed) : m_impl(std::make_unique<Impl>(std::move(modulePath), seed)) {}

// The pump has to be joined before its Impl is destroyed; destroying a joinable std::thread
// terminates the program.
PtyFaultProxy::~PtyFaultProxy() { Stop(); }

void PtyFaultProxy::SetFaults(ProxyDirection direction, const ProxyFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Applies from the next chunk read; chunks already queued keep their bytes and due time.
    m_impl->faults[direction] = faults;
}

void PtyFaultProxy::SetRewrite(ProxyDirection direction, Rewrite rewrite)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->rewrite[direction] = std::move(rewrite);
}

bool PtyFaultProxy::Start(std::string* error)
{
#if defined(_WIN32)
    *error = "the fault proxy needs pseudo-terminals";
    return false;
#else
    Stop();
    // Non-blocking, so a full module side cannot stall the pump and hold up the other direction.
    m_impl->module = ::open(m_impl->modulePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_impl->module < 0) {
        *error = "open " + m_impl->modulePath + ": " + std::strerror(errno);
        return false;
    }
    termios tio{};
    if (::tcgetattr(m_impl->module, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_impl->module, TCSANOW, &tio);
    }
    if (!m_impl->tool.Open(error)) {
        ::close(m_impl->module);
        m_impl->module = -1;
        return false;
    }
    // The Stop call above left this flag true, so it must be cleared before the thread starts or
    // Run would return at once.
    m_impl->stop.store(false);
    m_impl->hungUp.store(false);
    m_impl->pump = std::thread([this] { m_impl->Run(); });
    return true;
#endif
}

void PtyFaultProxy::Stop()
{
    // The order matters: the pump is told to stop and joined before the descriptors it uses are
    // closed.
    m_impl->stop.store(true);
    if (m_impl->pump.joinable()) m_impl->pump.join();
    m_impl->tool.Close();
#if !defined(_WIN32)
    if (m_impl->module >= 0) ::close(m_impl->module);
#endif
    m_impl->module = -1;
    m_impl->queue[0].clear();
    m_impl->queue[1].clear();
}

std::string PtyFaultProxy::DevicePath() const { return m_impl->tool.SlavePath(); }

bool PtyFaultProxy::HungUp() const { return m_impl->hungUp.load(); }

uint64_t PtyFaultProxy::Passed(ProxyDirection direction) const { return m_impl->passed[direction].load(); }

}  // namespace hxtest
