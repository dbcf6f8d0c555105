// Device library throughput against the simulator on a pseudo-terminal, paced at the baud
// rate: a command round trip against the two frames' wire time, and stream reception against
// the link's byte rate.
#include "device/radar_catalogue.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"

#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "device/common/serial_ports.h"
#include "device/common/time_utils.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr uint32_t kBaud = 115200;
constexpr double kBytesPerSecond = kBaud / 10.0;  // 8N1: 10 bits a byte

struct PtyLink {
    explicit PtyLink(hxsim::SimOptions options)
    {
        options.pace = true;
        options.baud = static_cast<int>(kBaud);
        server = std::make_unique<hxsim::PtySimulatorServer>(options);
        std::string error;
        if (!server->Start(&error)) return;
        port = RegisterVirtualSerialPort("bench-pty", server->DevicePath(), "bench");
        dev = QMX_Interface_RadarDevice_Serial_Create();
        ok = QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, kBaud, 8, 0, 0, 2, 1, 0, 0, 500, 0) != 0;
    }
    ~PtyLink()
    {
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterVirtualSerialPort("bench-pty");
        server->Stop();
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    int port = 0;
    IRadarDevice* dev = nullptr;
    bool ok = false;
};

// One-id parameter read: a 14-byte request and an 18-byte acknowledgement.
void BM_CommandRoundTripPty(benchmark::State& state)
{
    PtyLink link({});
    if (!link.ok) {
        state.SkipWithError("no pty link");
        return;
    }
    const uint16_t id = PARAM_DETECT_RANGE_MAX;
    uint32_t value = 0;
    const uint64_t start = MS_GetTime();
    for ([[maybe_unused]] auto _ : state) {
        if (!QMX_Interface_RadarDevice_Protocol_GetParameter(link.dev, RADAR_CMD_READ_PARAM, 1, &id, &value, 2000)) {
            state.SkipWithError("read failed");
            break;
        }
    }
    const double perCall = static_cast<double>(MS_GetTime() - start) / 1e3 / static_cast<double>(state.iterations());
    // The simulator paces only its own output, so the acknowledgement's wire time is the floor.
    const double wireBoth = (14 + 18) / kBytesPerSecond;
    const double wireAck = 18 / kBytesPerSecond;
    state.counters["round_trip_ms"] = perCall * 1e3;
    state.counters["wire_ms"] = wireBoth * 1e3;
    state.counters["x_wire"] = perCall / wireBoth;
    state.counters["x_ack_wire"] = perCall / wireAck;
}
BENCHMARK(BM_CommandRoundTripPty)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same read over the in-process transport: the library's own overhead.
void BM_CommandRoundTripInProcess(benchmark::State& state)
{
    const int port = RegisterInProcessSimulatorPort("bench-inproc", hxsim::SimOptions{});
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    if (!QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, kBaud, 8, 0, 0, 2, 1, 0, 0, 500, 0)) {
        state.SkipWithError("open failed");
    } else {
        const uint16_t id = PARAM_DETECT_RANGE_MAX;
        uint32_t value = 0;
        for ([[maybe_unused]] auto _ : state) QMX_Interface_RadarDevice_Protocol_GetParameter(dev, RADAR_CMD_READ_PARAM, 1, &id, &value, 2000);
    }
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    UnregisterInProcessSimulatorPort(port);
}
BENCHMARK(BM_CommandRoundTripInProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Report stream offered faster than the link carries (200 frames of 141 bytes a second), so
// the paced link is the limit; the reception rate is compared with the link's byte rate.
void BM_StreamReceptionPty(benchmark::State& state)
{
    hxsim::SimOptions options;
    options.frameRateHz = 200;
    PtyLink link(options);
    if (!link.ok) {
        state.SkipWithError("no pty link");
        return;
    }
    QMX_Interface_RadarDevice_Protocol_SetABDMode(link.dev);
    QMX_Interface_RadarDevice_StopCmdMode(link.dev, 500);
    QMX_Interface_RadarDevice_Start(link.dev);
    RadarDataBlock block;
    // Let the stream reach its steady state first.
    for (uint64_t until = MS_GetTime() + 300; MS_GetTime() < until;) {
        if (QMX_Interface_RadarDevice_FetchDataBuffer(link.dev, &block, 100))
            QMX_Interface_RadarDevice_CommitDataBuffer(link.dev, &block);
    }
    uint64_t bytes = 0;
    const uint64_t start = MS_GetTime();
    for ([[maybe_unused]] auto _ : state) {
        for (uint64_t until = MS_GetTime() + 2000; MS_GetTime() < until;) {
            if (!QMX_Interface_RadarDevice_FetchDataBuffer(link.dev, &block, 100)) continue;
            bytes += static_cast<uint64_t>(block.length);
            QMX_Interface_RadarDevice_CommitDataBuffer(link.dev, &block);
        }
    }
    const double seconds = static_cast<double>(MS_GetTime() - start) / 1e3;
    QMX_Interface_RadarDevice_Stop(link.dev);
    state.counters["rx_bytes_per_s"] = static_cast<double>(bytes) / seconds;
    state.counters["link_bytes_per_s"] = kBytesPerSecond;
    state.counters["x_link"] = static_cast<double>(bytes) / seconds / kBytesPerSecond;
}
BENCHMARK(BM_StreamReceptionPty)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
