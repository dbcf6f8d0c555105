// halvex8k through its entry function: against the simulator on a pseudo-terminal for the
// main paths, and a scripted module for refusals.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "device/radar_catalogue.h"

#include "tests/device/scripted_peer.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "device/common/serial_ports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

namespace {

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Lines;

// Gives each test a running simulator behind a pseudo-terminal and a private folder. The command
// reaches the simulator through DevicePath() like a real serial device, while the test sets up and
// inspects the module's state with WithSimulator.
class CliPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<hxsim::PtySimulatorServer>();
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // A folder of this run's own: two copies of the program at once must not share it.
        std::string pattern = (std::filesystem::temp_directory_path() / "hx_cli_test_XXXXXX").string();
        // mkdtemp replaces the X characters inside the buffer it is given, so it needs a writable
        // string, and pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        server->Stop();
        std::filesystem::remove_all(dir);
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    std::filesystem::path dir;
};

TEST_F(CliPty, ReadPrintsAndSavesThenWriteAppliesAFile)
{
    const std::string out = (dir / "saved.xml").string();
    // The module stores thresholds as linear values and the program shows decibels: 10 *
    // log10(100) = 20, the figure expected below in both the printed table and the saved XML.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 2, 100); });
    CliRun r = Cli({"params", "read", "--port", server->DevicePath(), "--out", out});
    ASSERT_EQ(CLI_OK, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Version: v1.2.0"));
    EXPECT_NE(std::string::npos, r.out.find("DetectRangeMax: 10.50 m"));
    EXPECT_NE(std::string::npos, r.out.find("   2         1.40        20.00"));  // gate 2: 100 -> 20 dB
    std::ifstream saved(out);
    std::string xml((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, xml.find("TriggerGate2Threshold=\"20.00\""));

    const std::string in = (dir / "in.xml").string();
    // Only two parameters are named, so the test can tell written values from untouched ones. The
    // range is stored in tenths of a metre, 5.5 -> 55, and 40 dB becomes 10^(40/10) = 10000.
    std::ofstream(in) << "<RadarParam DetectRangeMax=\"5.5\" HoldGate15Threshold=\"40\"/>";
    r = Cli({"params", "write", "--port", server->DevicePath(), "--baud", "115200", "--in", in});
    ASSERT_EQ(CLI_OK, r.code) << r.err;
    // Looks at the simulator itself rather than at the command's output, so a write that was
    // merely reported as done would fail here.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(55u, sim.GetParam(PARAM_DETECT_RANGE_MAX));
        EXPECT_EQ(10000u, sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 15));
        EXPECT_EQ(100u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 2));  // not in the file: kept
        EXPECT_EQ(100, sim.FunctionMode());  // disconnected as the main window does: function mode
        EXPECT_FALSE(sim.InCommandMode());
    });
}

TEST_F(CliPty, ErrorsAreOneLineWithTheirExitCode)
{
    const std::string missing = (dir / "missing.xml").string();
    const std::string broken = (dir / "broken.xml").string();
    std::ofstream(broken) << "<RadarParam DetectRangeMax=";
    const std::string huge = (dir / "huge.xml").string();
    std::ofstream(huge) << "<RadarParam/>";
    // Growing the file to 17 MB puts it over the 16 MB limit without writing that much text. The
    // expected message shows that the size is what gets reported, not the XML.
    std::filesystem::resize_file(huge, 17 * 1024 * 1024);
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* text;
    };
    // Each row pairs the arguments with the exit code and a part of the message. The file cases
    // use a working port, so the file is the only thing that can be wrong.
    const Case cases[] = {
        {{"params", "read", "--port", "ttyNOSUCH9"}, CLI_PORT_ERROR, "No such port: ttyNOSUCH9"},
        {{"params", "read", "--port", "/dev/pts/99999"}, CLI_PORT_ERROR, "No such port"},
        {{"params", "write", "--port", server->DevicePath(), "--in", missing}, CLI_FILE_ERROR, "No such file"},
        {{"params", "write", "--port", server->DevicePath(), "--in", broken}, CLI_FILE_ERROR, "not well-formed"},
        {{"params", "write", "--port", server->DevicePath(), "--in", huge}, CLI_FILE_ERROR, "larger than 16 MB"},
        {{"params", "write", "--port", server->DevicePath()}, CLI_USAGE, "--in is required"},
        {{"params", "read", "--port", server->DevicePath(), "--baud", "fast"}, CLI_USAGE, "invalid baud rate"},
        {{"params", "read"}, CLI_USAGE, "--port is required"},
        {{"frobnicate"}, CLI_USAGE, "unknown command"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(c.code, r.code);
        EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
        // The one-line rule is checked for port and file errors; usage errors are left out of it.
        if (c.code != CLI_USAGE) {
            EXPECT_EQ(1, Lines(r.err)) << r.err;
        }
    }
}

TEST_F(CliPty, SilentModuleIsNoAnswer)
{
    // The port opens normally and only the acknowledgements are withheld, so the command must give
    // up by itself and report no answer rather than a port error.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    const CliRun r = Cli({"params", "read", "--port", server->DevicePath()});
    EXPECT_EQ(CLI_NO_ANSWER, r.code);
    EXPECT_NE(std::string::npos, r.err.find("no answer from the module")) << r.err;
    EXPECT_EQ(1, Lines(r.err));
}

TEST(CliScripted, RefusedWrite)
{
    using hxtest::Bytes;
    // The name given here is what --port opens further down, so the object has to live until the
    // command has returned.
    hxtest::ScriptedPort port("cli-refuser");
    port.peer->SetResponder([](const Bytes& w) {
        // The command word sits in bytes 6 and 7, low byte first, after four header bytes and two
        // length bytes: 07 00 reads as 0x0007.
        const uint16_t code = static_cast<uint16_t>(w[6] | (w[7] << 8));
        // An acknowledgement repeats the command word with 0x0100 set, so 0x0007 is answered by
        // 0x0107, sent as 07 01.
        const uint16_t word = code | 0x0100;
        // The two zeros after the header hold the place of the length, which is filled in once the
        // payload is complete.
        Bytes ack = {0xFD, 0xFC, 0xFB, 0xFA, 0, 0, uint8_t(word), uint8_t(word >> 8)};
        auto put16 = [&](uint16_t v) { ack.push_back(uint8_t(v)), ack.push_back(uint8_t(v >> 8)); };
        // The first word of each answer is the status, and 0 means accepted. This command has to
        // succeed, or the run would end before it reaches the write.
        if (code == 0x00FF) put16(0), put16(2), put16(64);
        else if (code == 0x0008) {
            put16(0);
            // Walks the two-byte ids between the command word and the four trailer bytes,
            // answering each with a four-byte value, low word first. A 14-byte request holds one
            // id: i = 8 passes since 12 < 14, and i = 10 stops since 14 < 14 is false.
            for (size_t i = 8; i + 4 < w.size(); i += 2) put16(1000), put16(0);  // every id reads 1000
        } else put16(code == 0x0007 ? 1 : 0);  // writes refused
        // The length leaves out the six bytes of header and length, and must be taken before the
        // trailer is added. A refused write has 10 bytes here, so its length is 4: command word
        // and status.
        const uint16_t len = static_cast<uint16_t>(ack.size() - 6);
        ack[4] = uint8_t(len), ack[5] = uint8_t(len >> 8);
        ack.insert(ack.end(), {0x04, 0x03, 0x02, 0x01});
        return std::vector<Bytes>{ack};
    });
    // A name of this run's own: two copies of the program at once must not share the file.
    std::string pattern = (std::filesystem::temp_directory_path() / "hx_cli_refused_XXXXXX").string();
    // mkstemp creates the file to reserve its name; the descriptor is closed at once because the
    // content is written by name below.
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::filesystem::path file = pattern;
    std::ofstream(file) << "<RadarParam DetectRangeMax=\"5.5\"/>";
    const CliRun r = Cli({"params", "write", "--port", "cli-refuser", "--in", file.string()});
    // Removed before the checks, so a failing expectation leaves no file behind.
    std::filesystem::remove(file);
    EXPECT_EQ(CLI_WRITE_REFUSED, r.code);
    // The file names one parameter, which makes one request with the same first and last id. The
    // message must carry that range and the module's own status, 1.
    EXPECT_NE(std::string::npos, r.err.find("writing the parameters: request 1 of 1 (parameters 0x0001..0x0001): refused by the module with status 1")) << r.err;
    EXPECT_EQ(1, Lines(r.err));
}

// A port whose open fails the way a serial port the user may not open fails.
class DeniedTransport final : public hxdev::IRadarTransport {
public:
    explicit DeniedTransport(std::string name) : m_name(std::move(name)) {}
    // Takes the text from SerialOpenErrorHint, so the real wording is tested without needing a
    // device with restricted rights.
    bool Open(std::string* error) override
    {
        *error = SerialOpenErrorHint(m_name, SerialOpenFailure::PermissionDenied);
        return false;
    }
    void Close() override {}
    bool Write(const uint8_t*, size_t, int) override { return false; }
    int Read(uint8_t*, size_t, int) override { return -1; }
    void Wake() override {}

private:
    std::string m_name;
};

TEST(CliScripted, PermissionDeniedNamesThePortAndTheFix)
{
    // The factory receives the line settings at open time and passes the port name on, which is
    // how the name gets into the message. The returned number is needed to unregister the port.
    const int number = hxdev::RegisterRadarTransportPort("cli-denied", "denied", [](const hxdev::SerialLineSettings& s) {
        return std::unique_ptr<hxdev::IRadarTransport>(new DeniedTransport(s.portName));
    });
    const CliRun r = Cli({"params", "read", "--port", "cli-denied"});
    hxdev::UnregisterRadarTransportPort(number);
    EXPECT_EQ(CLI_PORT_ERROR, r.code);
    EXPECT_NE(std::string::npos, r.err.find("cli-denied")) << r.err;
#if defined(__linux__)
    // The group that grants access to serial ports has this name on common Linux systems, so the
    // hint is expected only there.
    EXPECT_NE(std::string::npos, r.err.find("dialout")) << r.err;
#endif
    EXPECT_EQ(1, Lines(r.err)) << r.err;
}

TEST(CliPorts, ListsVirtualPorts)
{
    // The port is registered for as long as this object lives, so it must still exist while the
    // listing is made.
    hxtest::ScriptedPort port("cli-listed");
    const CliRun r = Cli({"ports"});
    EXPECT_EQ(CLI_OK, r.code);
    EXPECT_NE(std::string::npos, r.out.find("cli-listed")) << r.out;
}

}  // namespace
