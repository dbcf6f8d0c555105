// Flashing a 256 KiB image through a pseudo-terminal with the simulator paced at the boot
// loader's 115200 baud in both directions, against the wire time of every frame and
// acknowledgement of the transfer (10 bits a byte): the stop-and-wait bound. Counters:
// ratio = measured / wire time, image_Bps = image bytes per second (the link carries 11520).
// The module already waits in its boot loader, so the 2 s after a soft reset is not counted.
#include "firmware/core/firmware_downloader.h"
#include "firmware/core/firmware_image.h"
#include "sim/pty_server.h"
#include "device/common/serial_ports.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

constexpr size_t kImageSize = 256 * 1024;
constexpr double kBaud = 115200;

class NullReporter : public IFirmwareReporter {
public:
    void SetText(const char*, const std::string&) override {}
    void SetProgress(const char*, int64_t, int64_t) override {}
    void SetVisible(const char*, bool) override {}
    void AppendInfo(const std::string&) override {}
    void SetPartitions(const std::vector<std::pair<std::string, int>>&, int) override {}
    int ShowMessage(const std::string&, int, uint32_t) override { return 1; }
};

// Bytes on the line: the file information and each packet (12 of framing each), and the
// 18-byte acknowledgement of each.
double WireSeconds(size_t size, int packetMax)
{
    const size_t capacity = ChunkCapacityFor(static_cast<uint32_t>(packetMax));
    const uint32_t pad = size % 4 ? static_cast<uint32_t>(4 - size % 4) : 0;
    double bytes = (12 + 12) + 18;
    for (const FirmwarePacket& p : PlanFirmwarePackets(size, capacity, pad)) bytes += 12 + 8 + p.length + p.padCount + 18;
    return bytes * 10.0 / kBaud;
}

void BM_FlashThroughPacedPty(benchmark::State& state)
{
    const int packetMax = static_cast<int>(state.range(0));
    hxsim::SimOptions o;
    o.pace = true;
    o.baud = static_cast<int>(kBaud);
    o.fwPacketMax = packetMax;
    hxsim::PtySimulatorServer server(o);
    std::string error;
    if (!server.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = (std::filesystem::temp_directory_path() / "hx_firmware_bench.bin").string();
    {
        std::vector<char> bytes(kImageSize);
        std::mt19937 rng(3);
        for (auto& b : bytes) b = static_cast<char>(rng());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    const int port = RegisterSerialPortPath("fw-bench", server.DevicePath());
    NullReporter reporter;
    CFirmwareDownloader fw(reporter);
    fw.SetSerialSetting(SerialSetting{port, 115200, 8, 0, 0});
    bool ok = true;
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        // Into the boot loader: a download whose first packet is refused leaves it there.
        server.WithSimulator([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = 0; });
        fw.DownloadImage(0, path);
        server.WithSimulator([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = -1; });
        ok = fw.ReadFirmwareInfo() && fw.InBootLoader();
        state.ResumeTiming();
        ok = ok && fw.DownloadImage(0, path);
        if (!ok) break;
    }
    if (!ok) {
        state.SkipWithError("download failed");
        return;
    }
    const double wire = WireSeconds(kImageSize, packetMax);
    state.counters["wire_s"] = wire;
    state.counters["ratio"] = benchmark::Counter(wire * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["image_Bps"] = benchmark::Counter(static_cast<double>(kImageSize) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["link_Bps"] = kBaud / 10.0;
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_FlashThroughPacedPty)->Arg(256)->Arg(1024)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
