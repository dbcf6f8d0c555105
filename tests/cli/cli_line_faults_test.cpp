// stream, capture, flash and params write over a faulty line (tests/support/pty_fault_proxy.h):
// bytes dropped, duplicated, corrupted or delayed either way, or the line hung up part-way.
// Whatever the fault, a run ends (each is bounded), a success exit comes only with the right
// result on the module or in the files, and every file written still reads.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/pty_fault_proxy.h"
#include "tests/support/temp_folder.h"

#include "capture/core/capture_reader.h"
#include "device/radar_catalogue.h"
#include "params/core/param_transfer.h"
#include "realtime/core/report_frame_scanner.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using hxtest::Cli;
using hxtest::CliRun;
using hxtest::ProxyFaults;

// One mix of faults, set separately for the two directions: toModule acts on the requests, toTool
// on the answers. The name shows up in the trace of a failing check.
struct Fault {
    const char* name;
    ProxyFaults toModule, toTool;
};

// The mixes every command meets; the hang-up bytes are set per command (where its traffic is).
std::vector<Fault> Faults(int64_t hangUpToTool, int64_t hangUpToModule)
{
    ProxyFaults none;
    ProxyFaults corrupt;
    corrupt.corruptRate = 0.003;
    ProxyFaults drop;
    drop.dropRate = 0.003;
    ProxyFaults duplicate;
    duplicate.duplicateRate = 0.003;
    ProxyFaults slow;
    slow.delayMs = 40;
    ProxyFaults hangTool;
    hangTool.hangUpAtByte = hangUpToTool;
    ProxyFaults hangModule;
    hangModule.hangUpAtByte = hangUpToModule;
    ProxyFaults mixed;
    mixed.corruptRate = mixed.dropRate = mixed.duplicateRate = 0.002;
    return {
        {"answers corrupted", none, corrupt},
        {"answers lose bytes", none, drop},
        {"answers doubled bytes", none, duplicate},
        {"requests corrupted", corrupt, none},
        {"requests lose bytes", drop, none},
        {"slow both ways", slow, slow},
        {"hang-up in the answers", none, hangTool},
        {"hang-up in the requests", hangModule, none},
        {"everything at once", mixed, mixed},
    };
}

// True when the file opens and reads through to its end without an error; damaged reports inside
// it do not by themselves make this false. The record count is stored in either case.
bool Reads(const std::string& file, uint64_t* records = nullptr)
{
    const CaptureReadResult r = ReadCaptureFile(file, [](const RealtimeRecord&) { return true; });
    if (records) *records = r.counters.recordsDecoded;
    return r.opened && !r.readError;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    // A run that fails early may not have made its folder, which counts as no files. The result is
    // sorted because a directory is listed in no particular order.
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

class CliLineFaults : public ::testing::Test {
protected:
    // A fresh module behind a fresh faulty line; the tool's port is returned.
    std::string Line(const Fault& f, uint32_t seed, hxsim::SimOptions o = {})
    {
        // The proxy goes first, since it is attached to the server's device. Neither exists on the
        // first call.
        if (proxy) proxy->Stop();
        if (server) server->Stop();
        // Module and proxy share the seed, so a failing mix can be run again with the same random
        // choices.
        o.seed = seed;
        server = std::make_unique<hxsim::PtySimulatorServer>(o);
        std::string error;
        // An ASSERT needs a function that returns void, so a failed start is recorded here and the
        // test goes on.
        EXPECT_TRUE(server->Start(&error)) << error;
        proxy = std::make_unique<hxtest::PtyFaultProxy>(server->DevicePath(), seed);
        proxy->SetFaults(hxtest::ToModule, f.toModule);
        proxy->SetFaults(hxtest::ToTool, f.toTool);
        EXPECT_TRUE(proxy->Start(&error)) << error;
        // The command must be given the proxy's path; the server's own would bypass the faults.
        return proxy->DevicePath();
    }
    void SetUp() override { SetCliInterrupted(false); }
    void TearDown() override
    {
        if (proxy) proxy->Stop();
        if (server) server->Stop();
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    std::unique_ptr<hxtest::PtyFaultProxy> proxy;
    TempFolder dir;
};

TEST_F(CliLineFaults, ParamsWriteSucceedsOnlyWhenTheModuleHoldsTheIntendedRecord)
{
    const std::string in = (dir / "site.xml").string();
    std::ofstream(in) << "<RadarParam DetectRangeMax=\"5.5\" TriggerGate3Threshold=\"40\" HoldGate8Threshold=\"25\"/>";
    uint32_t seed = 10;
    for (const Fault& f : Faults(900, 300)) {
        SCOPED_TRACE(f.name);
        const std::string port = Line(f, ++seed);
        constexpr uint16_t kIds = 0x40;
        std::vector<uint32_t> before(kIds);
        server->WithSimulator([&](hxsim::ModuleSimulator& m) {
            for (uint16_t id = 0; id < kIds; ++id) before[id] = m.GetParam(id);
        });
        const CliRun r = Cli({"params", "write", "--port", port, "--in", in, "--timeout", "15"});
        if (r.code != CLI_OK) {
            EXPECT_TRUE(r.code == CLI_PORT_ERROR || r.code == CLI_NO_ANSWER || r.code == CLI_REFUSED) << r.code << r.err;
            continue;
        }
        server->WithSimulator([&](hxsim::ModuleSimulator& m) {
            for (uint16_t id = 0; id < kIds; ++id) {
                uint32_t want = before[id];
                if (id == PARAM_DETECT_RANGE_MAX) want = 55;
                if (id == PARAM_TRIGGER_GATE_THRESHOLD + 3) want = DbThresholdToLinear(40);
                if (id == PARAM_HOLD_GATE_THRESHOLD + 8) want = DbThresholdToLinear(25);
                if (id == PARAM_FUNCTION_MODE) continue;  // the closing sequence's
                EXPECT_EQ(m.GetParam(id), want) << "parameter 0x" << std::hex << id << " after exit 0: " << r.out;
            }
        });
    }
}

TEST_F(CliLineFaults, StreamPrintsWhatItSavedAndItsFileReads)
{
    uint32_t seed = 20;
    for (const Fault& f : Faults(30000, 200)) {
        SCOPED_TRACE(f.name);
        const std::string port = Line(f, ++seed);
        const fs::path folder = dir / ("stream" + std::to_string(seed));
        const CliRun r = Cli({"stream", "--port", port, "--seconds", "2", "--json", "--save", folder.string()});
        const auto files = FilesIn(folder);
        // Checked before the exit code is looked at, because a run cut short must leave readable
        // files too.
        for (const auto& file : files) EXPECT_TRUE(Reads(file)) << file;
        if (r.code != CLI_OK) continue;
        ASSERT_EQ(files.size(), 1u);
        // The printed records are the saved file's first records.
        std::ifstream file(files[0], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const ReportScanResult scan = ScanReportStream(bytes.data(), bytes.size());
        std::istringstream lines(r.out);
        size_t i = 0;
        for (std::string line; std::getline(lines, line);) {
            // The line with records_decoded holds the closing counters and ends the printed
            // records.
            if (line.find("\"records_decoded\"") != std::string::npos) break;
            // More lines printed than records saved would be a failure; the file may hold more
            // than was printed.
            ASSERT_LT(i, scan.records.size());
            const RealtimeRecord& rec = scan.records[i++];
            char range[64];
            // Lines and records are matched by position through their state.
            std::snprintf(range, sizeof range, "\"state\":%d,", PresenceState(rec.targetState));
            EXPECT_NE(line.find(range), std::string::npos) << i << ": " << line;
        }
        // Without at least one printed record the loop would have compared nothing.
        EXPECT_GT(i, 0u);
    }
}

TEST_F(CliLineFaults, CaptureCountsWhatItsFilesHold)
{
    uint32_t seed = 30;
    for (const Fault& f : Faults(30000, 200)) {
        SCOPED_TRACE(f.name);
        const std::string port = Line(f, ++seed);
        const fs::path folder = dir / ("capture" + std::to_string(seed));
        const CliRun r = Cli({"capture", "--port", port, "--seconds", "2", "--out", folder.string()});
        uint64_t held = 0;
        for (const auto& file : FilesIn(folder)) {
            uint64_t n = 0;
            EXPECT_TRUE(Reads(file, &n)) << file;
            // The printed count covers the whole run, so the records of all files in the folder
            // are added up.
            held += n;
        }
        if (r.code != CLI_OK) continue;
        EXPECT_GT(held, 0u);
        // The line break after the number keeps a count of 12 from matching a printed 120.
        EXPECT_NE(r.out.find("records: " + std::to_string(held) + "\n"), std::string::npos) << r.out;
    }
}

TEST_F(CliLineFaults, FlashSucceedsOnlyWithTheNewImageRunning)
{
    // At most 256 bytes go in a packet, so 6000 bytes take at least 24 of them, enough traffic for
    // the faults to strike during the download.
    std::string image(6000, '\0');
    std::mt19937 rng(5);
    for (auto& b : image) b = static_cast<char>(rng());
    const std::string marker = "HX8K-VERSION=v4.0.0";
    image.replace(16, marker.size() + 1, marker + '\0');
    const std::string path = (dir / "app.bin").string();
    std::ofstream(path, std::ios::binary) << image;
    hxsim::SimOptions o;
    o.fwPacketMax = 256;
    uint32_t seed = 40;
    // The request side is hung up after 3000 bytes, before the 6000 bytes of the image can have
    // passed.
    for (const Fault& f : Faults(400, 3000)) {
        SCOPED_TRACE(f.name);
        const std::string port = Line(f, ++seed, o);
        const CliRun r = Cli({"flash", "--port", port, "--partition", "0", "--timeout", "60", path});
        if (r.code != CLI_OK) continue;
        // A success must mean that the module has left its boot loader and runs the new version; a
        // finished transfer alone is not enough.
        server->WithSimulator([&](hxsim::ModuleSimulator& m) {
            EXPECT_FALSE(m.InBootLoader()) << r.out << r.err;
            EXPECT_EQ(m.RunningVersion(), "v4.0.0") << r.out << r.err;
        });
    }
}

}  // namespace
