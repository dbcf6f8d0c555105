// halvex8k flash against the simulated module on a pty: what plainly is no image never reaches
// the module, the version the module reports afterwards is compared with the one before, and
// --timeout bounds the download.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"

#include "firmware/core/firmware_image_check.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using hxtest::Cli;
using hxtest::CliRun;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds a binary image of the given size that carries a version the simulated module reports once
// it is flashed. The generator's fixed seed gives the same bytes on every run. The size must leave
// room for the marker from byte 40 on; a string shorter than 40 bytes makes replace throw.
std::string Image(size_t size, const std::string& version)
{
    std::string bytes(size, '\0');
    std::mt19937 rng(3);
    for (auto& b : bytes) b = static_cast<char>(rng());
    const std::string marker = "HX8K-VERSION=" + version;
    // As many bytes are replaced as are put in, the closing zero included, so the image keeps its
    // size.
    bytes.replace(40, marker.size() + 1, marker + '\0');
    return bytes;
}

class CliFlash : public ::testing::Test {
protected:
    // May be called again within a test to change the pacing. The assignment destroys the previous
    // server, so DevicePath has to be asked after the last call.
    void Serve(bool pace = false)
    {
        hxsim::SimOptions o;
        o.pace = pace;
        o.baud = 115200;
        o.fwPacketMax = 1024;
        server = std::make_unique<hxsim::PtySimulatorServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void SetUp() override
    {
        SetCliInterrupted(false);
        Serve();
    }
    void TearDown() override { server->Stop(); }
    std::string Write(const std::string& name, const std::string& content)
    {
        dir.Write(name, content);
        return (dir / name).string();
    }
    // Holds only until a command in the same test reaches the module, as the list of received
    // commands is not cleared.
    bool ModuleReceivedNothing()
    {
        bool none = false;
        server->WithSimulator([&](hxsim::ModuleSimulator& m) { none = m.ReceivedCommands().empty(); });
        return none;
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    TempFolder dir;
};

TEST_F(CliFlash, WhatIsPlainlyNoImageIsRefusedBeforeTheModuleIsAsked)
{
    const std::string fifo = (dir / "pipe.bin").string();
    // A plain open of a pipe for reading waits for a writer, and there is none here, so the
    // command must look at the kind of file first or this case would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.bin");
    // forceable separates the two kinds of refusal. A doubtful content or size can be overridden,
    // so the message names --force; a pipe, a folder or a missing file cannot be sent at all, so
    // it must not. The huge image is one byte over the limit.
    struct Case {
        std::string file;
        const char* says;
        bool forceable;
    } cases[] = {
        {Write("empty.bin", ""), "the file is empty", true},
        {Write("params.bin", "<?xml version=\"1.0\"?>\n<RadarParam DetectRangeMax=\"5.5\"/>\n"), "XML text", true},
        {Write("index.bin", "\xEF\xBB\xBF  {\"versions\": []}"), "JSON text", true},
        {Write("notes.bin", std::string(200, 'a') + "\nsecond line, ünïcode\n"), "the file is text", true},
        {Write("huge.bin", Image(static_cast<size_t>(kFirmwareImageMaxBytes) + 1, "v9.0.0")), "more than any image", true},
        {fifo, "not a regular file", false},
        {(dir / "folder.bin").string(), "not a regular file", false},
        {(dir / "missing.bin").string(), "no such file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun r = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", c.file});
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Has(r.err, "--force"), c.forceable) << r.err;
        EXPECT_EQ(hxtest::Lines(r.err), 1) << r.err;
        EXPECT_TRUE(ModuleReceivedNothing());
    }
    // Short text cannot be told from an image; a real image is binary.
    EXPECT_EQ(CheckFirmwareImageBytes(reinterpret_cast<const uint8_t*>("abcd"), 4, 4).verdict,
              FirmwareImageVerdict::Plausible);
    const std::string image = Image(4096, "v4.0.0");
    EXPECT_EQ(CheckFirmwareImageBytes(reinterpret_cast<const uint8_t*>(image.data()), image.size(), image.size()).verdict,
              FirmwareImageVerdict::Plausible);
}

TEST_F(CliFlash, ForceSendsAFileThatLooksWrong)
{
    const std::string xml = Write("params.bin", "<RadarParam DetectRangeMax=\"5.5\"/>" + std::string(100, ' '));
    // The file is XML and carries no version marker, yet with --force it is sent and the run ends
    // with CLI_OK.
    const CliRun r = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", "--force", xml});
    EXPECT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_FALSE(ModuleReceivedNothing());
}

TEST_F(CliFlash, SaysWhetherTheVersionChanged)
{
    const std::string image = Write("app.bin", Image(8192, "v4.0.0"));
    CliRun r = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", image});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_TRUE(Has(r.out, "Version before: v1.2.0\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "The version changed from v1.2.0 to v4.0.0.\n")) << r.out;
    EXPECT_FALSE(Has(r.err, "%")) << "no progress lines when stderr is no terminal: " << r.err;

    // The module now runs v4.0.0 from the first run, so the same image leaves the version as it
    // was. That is reported but is not an error.
    r = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", image});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_TRUE(Has(r.out, "The version did not change: the module still reports v4.0.0.\n")) << r.out;
}

TEST_F(CliFlash, TimeoutStopsTheDownloadBetweenPackets)
{
    // Replaces the unpaced server from SetUp. At ten bits on the line for each byte, 65536 bytes
    // need 655360 / 115200 = 5.7 s, so a limit of 1 s falls inside the download.
    Serve(true);  // paced at 115200 baud: 64 KiB take about 6 s
    const std::string image = Write("app.bin", Image(64 * 1024, "v4.0.0"));
    const CliRun r = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", "--timeout", "1", image});
    EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.err;
    EXPECT_TRUE(Has(r.err, "not finished within the time-out of 1 s (--timeout)")) << r.err;
    // The stopped download leaves the module in its boot loader, waiting for an image.
    server->WithSimulator([](hxsim::ModuleSimulator& m) { EXPECT_TRUE(m.InBootLoader()); });
}

}  // namespace
