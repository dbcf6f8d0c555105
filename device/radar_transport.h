// The byte link under a device handle: the real serial port or an in-process simulator.
// Every call except Wake comes from the handle's I/O thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace hxdev {

struct SerialLineSettings {
    std::string portName;  // for messages: "ttyUSB0", "/dev/pts/3"
    std::string systemPath;  // what the port opens
    uint32_t baudRate = 115200;
    uint8_t dataBits = 8;
    uint8_t parity = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
};

class IRadarTransport {
public:
    virtual ~IRadarTransport() = default;
    virtual bool Open(std::string* error) = 0;
    virtual void Close() = 0;
    // Writes all bytes; false when the link refused them or did not take them in time.
    virtual bool Write(const uint8_t* data, size_t len, int timeoutMs) = 0;
    // Waits up to waitMs for input or Wake(). Returns the bytes read (0: none), or -1 when
    // the link is gone (hang-up, unplug, read error).
    virtual int Read(uint8_t* buffer, size_t capacity, int waitMs) = 0;
    // Any thread: makes a waiting Read return early.
    virtual void Wake() = 0;
};

std::unique_ptr<IRadarTransport> CreateSerialTransport(const SerialLineSettings& settings);

// Ports served by a transport of our own instead of a serial port (in-process simulator,
// scripted peers in tests). The number comes from the process port registry.
using RadarTransportFactory = std::function<std::unique_ptr<IRadarTransport>(const SerialLineSettings&)>;
int RegisterRadarTransportPort(const std::string& name, const std::string& description, RadarTransportFactory factory);
void UnregisterRadarTransportPort(int portNumber);
// Null when the number has no registered transport.
std::unique_ptr<IRadarTransport> CreateRegisteredTransport(int portNumber, const SerialLineSettings& settings);

}  // namespace hxdev
