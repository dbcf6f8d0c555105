// In-process transport: the handle talks to a ModuleSimulator directly. The simulator's clock
// follows wall time while the port is open.
#include "inprocess_sim_transport.h"

#include "device/radar_transport.h"

#include "sim/module_simulator.h"
#include "device/common/time_utils.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace hxdev {
namespace {

// One simulated module, shared by the port table, the transport factory and open transports. It
// lives until the last of them lets go, so erasing a port does not pull the simulator from under
// an open handle.
struct SimSlot {
    explicit SimSlot(const hxsim::SimOptions& options) : sim(options) {}
    std::mutex mutex;  // guards sim
    hxsim::ModuleSimulator sim;
};

std::mutex& SlotsMutex()
{
    // A function-local static is built on first use, so ports can be registered during static
    // initialisation of other code.
    static std::mutex m;
    return m;
}

std::map<int, std::shared_ptr<SimSlot>>& Slots()
{
    static std::map<int, std::shared_ptr<SimSlot>> s;
    return s;
}

std::shared_ptr<SimSlot> FindSlot(int portNumber)
{
    std::lock_guard<std::mutex> lock(SlotsMutex());
    auto it = Slots().find(portNumber);
    // The returned pointer is a copy that shares ownership, so the slot stays valid after the
    // table lock is released.
    return it == Slots().end() ? nullptr : it->second;
}

class InProcessSimTransport final : public IRadarTransport {
public:
    explicit InProcessSimTransport(std::shared_ptr<SimSlot> slot) : m_slot(std::move(slot)) {}

    bool Open(std::string* error) override
    {
        std::lock_guard<std::mutex> lock(m_slot->mutex);
        if (!m_slot->sim.LinkUp()) {
            if (error) *error = "The simulated module's link is down";
            return false;
        }
        // Starting the tick here keeps time spent closed from being fed to the simulator in one
        // jump.
        m_lastTick = MS_GetTime();
        return true;
    }

    void Close() override {}

    bool Write(const uint8_t* data, size_t len, int) override
    {
        std::lock_guard<std::mutex> lock(m_slot->mutex);
        // The clock is brought up to date first, so the bytes arrive at the current simulated
        // time.
        AdvanceLocked();
        if (!m_slot->sim.LinkUp()) return false;
        m_slot->sim.HostWrite(data, len);
        return true;
    }

    int Read(uint8_t* buffer, size_t capacity, int waitMs) override
    {
        {
            std::lock_guard<std::mutex> lock(m_slot->mutex);
            AdvanceLocked();
            // -1 reports a lost link, while 0 only means no data yet and the caller should read
            // again.
            if (!m_slot->sim.LinkUp()) return -1;
            const size_t n = m_slot->sim.HostRead(buffer, capacity);
            if (n) return static_cast<int>(n);
        }
        // Nothing yet: the simulator produces output only as its clock moves, so tick often.
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        // The slot lock is already released, so others can use the simulator during the wait. A
        // waitMs of 100 still waits at most 2 ms. The flag keeps a Wake that came before the wait
        // from being lost.
        m_wakeCv.wait_for(lock, std::chrono::milliseconds(std::min(waitMs, 2)), [this] { return m_woken; });
        m_woken = false;
        return 0;
    }

    void Wake() override
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_woken = true;
        m_wakeCv.notify_all();
    }

private:
    // The caller must hold the slot's mutex.
    void AdvanceLocked()
    {
        const uint64_t now = MS_GetTime();
        // Also keeps the unsigned subtraction from wrapping if the clock reads earlier than the
        // last tick.
        if (now > m_lastTick) {
            m_slot->sim.Advance(now - m_lastTick);
            m_lastTick = now;
        }
    }

    std::shared_ptr<SimSlot> m_slot;
    uint64_t m_lastTick = 0;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCv;
    bool m_woken = false;
};

}  // namespace
}  // namespace hxdev

int RegisterInProcessSimulatorPort(const std::string& name, const hxsim::SimOptions& options)
{
    auto slot = std::make_shared<hxdev::SimSlot>(options);
    // The factory captures the slot, so every transport opened on this port reaches the same
    // simulator and its state survives reopening.
    const int number = hxdev::RegisterRadarTransportPort(
        name, "Halvex8K simulator (in-process)", [slot](const hxdev::SerialLineSettings&) {
            return std::unique_ptr<hxdev::IRadarTransport>(new hxdev::InProcessSimTransport(slot));
        });
    if (number <= 0) return 0;
    std::lock_guard<std::mutex> lock(hxdev::SlotsMutex());
    hxdev::Slots()[number] = slot;
    return number;
}

bool WithInProcessSimulator(int portNumber, const std::function<void(hxsim::ModuleSimulator&)>& fn)
{
    auto slot = hxdev::FindSlot(portNumber);
    if (!slot || !fn) return false;
    // The mutex is not recursive: fn must not call this function again for the same port or wait
    // for the handle's I/O.
    std::lock_guard<std::mutex> lock(slot->mutex);
    fn(slot->sim);
    return true;
}

void UnregisterInProcessSimulatorPort(int portNumber)
{
    {
        // The table lock ends with this block, so it is not held while the transport registry is
        // called.
        std::lock_guard<std::mutex> lock(hxdev::SlotsMutex());
        hxdev::Slots().erase(portNumber);
    }
    hxdev::UnregisterRadarTransportPort(portNumber);
}
