/*
 * Maps port numbers to transport factories, beside the registry of virtual serial ports that hands
 * out the numbers. Registration obtains a number there and then stores the factory here; removal
 * goes in the opposite order. One mutex guards the map, and calls into the other registry or into
 * a factory are made without holding it.
 */
#include "radar_transport.h"

#include "device/common/serial_ports.h"

#include <map>
#include <mutex>

namespace hxdev {
namespace {

struct Entry {
    std::string name;
    RadarTransportFactory factory;
};

std::mutex& RegistryMutex()
{
    static std::mutex m;
    return m;
}

std::map<int, Entry>& Registry()
{
    static std::map<int, Entry> r;
    return r;
}

}  // namespace

int RegisterRadarTransportPort(const std::string& name, const std::string& description, RadarTransportFactory factory)
{
    if (name.empty() || !factory) return 0;
    // The system path is a marker no serial port has, so an accidental open of it fails.
    const int number = RegisterVirtualSerialPort(name, "inproc:" + name, description);
    if (number <= 0) return 0;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[number] = Entry{name, std::move(factory)};
    return number;
}

void UnregisterRadarTransportPort(int portNumber)
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(portNumber);
        if (it == Registry().end()) return;
        name = it->second.name;
        Registry().erase(it);
    }
    UnregisterVirtualSerialPort(name);
}

std::unique_ptr<IRadarTransport> CreateRegisteredTransport(int portNumber, const SerialLineSettings& settings)
{
    RadarTransportFactory factory;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(portNumber);
        if (it == Registry().end()) return nullptr;
        // Copied so that it can run after the lock is released: the factory may then use this
        // registry itself without deadlock, and removing the entry meanwhile does not destroy the
        // running callable.
        factory = it->second.factory;
    }
    return factory(settings);
}

}  // namespace hxdev
