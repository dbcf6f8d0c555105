// halvex8k against a misbehaving module on a pseudo-terminal: each fault gives its exit code
// and its one-line message, and the module ends in its function mode, out of command mode,
// whatever went wrong (unless the link itself is gone).
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"

#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "device/common/serial_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Lines;

std::string ReadAll(const fs::path& p)
{
    // Opened in binary so that the before and after contents of a file can be compared byte for
    // byte.
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The interrupt flag lies outside the fixture and outlives a test, so it is cleared on
        // both sides of each one; otherwise an interrupt raised in one test could end the runs of
        // the next.
        SetCliInterrupted(false);
        // Each test gets a new module, with its default parameters and an empty list of received
        // commands.
        server = std::make_unique<hxsim::PtySimulatorServer>();
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // The process id and the test's name keep test processes that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() /
              ("hx_cli_faults_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        SetCliInterrupted(false);
        server->Stop();
        fs::remove_all(dir);
    }
    std::string Port() const { return server->DevicePath(); }
    std::string File(const std::string& name, const std::string& content)
    {
        const fs::path p = dir / name;
        // The stream is closed within this statement, so the content is on disk before the path is
        // handed to a command.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    // The window's closing sequence ran: the module is back in its function mode.
    void ExpectModuleReleased()
    {
        server->WithSimulator([](hxsim::ModuleSimulator& sim) {
            EXPECT_FALSE(sim.InCommandMode());
            EXPECT_EQ(100, sim.FunctionMode());
        });
    }
    // This tells something only while no earlier run in the same test has talked to the module,
    // because the list covers everything since the server was made.
    bool ModuleReceivedNothing()
    {
        bool none = false;
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) { none = sim.ReceivedCommands().empty(); });
        return none;
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    fs::path dir;
};

TEST_F(CliFaults, RefusedReadChunkSaysWhichAndTheStatus)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().failReadChunk = 1; });
    const CliRun r = Cli({"params", "read", "--port", Port()});
    EXPECT_EQ(CLI_REFUSED, r.code);
    EXPECT_TRUE(Contains(r.err, "reading the parameters: request 2 of 4 (parameters 0x001A..0x0026): refused by the "
                                "module with status 1"))
        << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    EXPECT_TRUE(r.out.empty());
    ExpectModuleReleased();
}

TEST_F(CliFaults, LinkDroppedDuringTheWriteIsAPortError)
{
    // Nine values: two write requests of at most eight.
    const std::string in = File("in.xml", "<RadarParam DetectRangeMax=\"5.5\" TriggerGate0Threshold=\"40\" "
                                          "TriggerGate1Threshold=\"40\" TriggerGate2Threshold=\"40\" TriggerGate3Threshold=\"40\" "
                                          "TriggerGate4Threshold=\"40\" TriggerGate5Threshold=\"40\" TriggerGate6Threshold=\"40\" "
                                          "TriggerGate7Threshold=\"40\"/>");
    // Also counted from 0: the first request with eight values gets through, and the link goes at
    // the second, which carries the ninth.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtWrite = 1; });
    const CliRun r = Cli({"params", "write", "--port", Port(), "--in", in});
    EXPECT_EQ(CLI_PORT_ERROR, r.code);
    EXPECT_TRUE(Contains(r.err, "writing the parameters: the link to " + Port() + " was lost at request 2 of 2")) << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    // Plugged in again, the next run releases the module that was left in command mode.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The server stops by itself some time after the link is dropped. Starting it again has to
    // wait for that, for at most 10 seconds.
    while (server->Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(server->Running());
    // With the link gone the closing sequence could not reach the module, so it is still in
    // command mode. Both link faults are switched off before the restart, or the next run could
    // lose its link as well.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        EXPECT_TRUE(sim.InCommandMode());
        sim.Faults().dropLinkAtWrite = -1;
        sim.Faults().dropLinkAtMs = -1;
    });
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    // Port() is asked again after the restart, since a new pseudo-terminal may have another path.
    const CliRun again = Cli({"params", "read", "--port", Port()});
    EXPECT_EQ(CLI_OK, again.code) << again.err;
    ExpectModuleReleased();
}

TEST_F(CliFaults, LateAnswersAreBoundedByTheWholeOperationsTimeout)
{
    // Each answer comes within its own time-out, but together they would take far longer.
    const std::string in = File("in.xml", "<RadarParam DetectRangeMax=\"5.5\"/>");
    // At 1.5 s for each answer, two answers already use up the 3 s allowed for the whole
    // operation.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().ackDelayMs = 1500; });
    const auto start = std::chrono::steady_clock::now();
    const CliRun r = Cli({"params", "write", "--port", Port(), "--in", in, "--timeout", "3"});
    EXPECT_EQ(CLI_NO_ANSWER, r.code);
    EXPECT_TRUE(Contains(r.err, "not finished within the time-out of 3 s (--timeout)")) << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    // The bound is well above 3 s because the closing sequence still runs after the time-out, and
    // its answers are late too.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The field counts tenths of a metre: 105 is the 10.5 m the module started with, while the
    // file's 5.5 m would be 55. The run timed out before anything was written.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { EXPECT_EQ(105u, sim.GetParam(PARAM_DETECT_RANGE_MAX)); });
    ExpectModuleReleased();
}

TEST_F(CliFaults, CorruptedValueIsCaughtByVerify)
{
    // The frames carry no checksum: a flipped value bit is a valid answer to the link.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().corruptReadChunk = 1; });
    // With --verify the parameters are read twice and compared, which is what brings the flipped
    // bit to light; the link itself reports no error.
    const CliRun r = Cli({"params", "read", "--port", Port(), "--verify"});
    EXPECT_EQ(CLI_REFUSED, r.code);
    EXPECT_TRUE(Contains(r.err, "two reads gave different values (TriggerGate10Threshold)")) << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    EXPECT_TRUE(r.out.empty());
    ExpectModuleReleased();
}

TEST_F(CliFaults, WritePrintsWhatTheModuleHoldsAndWhatItDoesNot)
{
    const std::string in = File("huge.xml", "<RadarParam DetectRangeMax=\"1e308\" TriggerGate0Threshold=\"200\" "
                                            "HoldGate3Threshold=\"20.5\"/>");
    // Outside the page's limits: refused before the port is even opened.
    CliRun r = Cli({"params", "write", "--port", Port(), "--in", in});
    EXPECT_EQ(CLI_FILE_ERROR, r.code);
    EXPECT_TRUE(Contains(r.err, "outside the parameter page's limits, nothing sent: DetectRangeMax = 1e+308 (limits 0 "
                                "to 12), TriggerGate0Threshold = 200 (limits 0 to 96.32)"))
        << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    EXPECT_TRUE(ModuleReceivedNothing());

    // --force sends them; the module holds what its fields can, and says so.
    r = Cli({"params", "write", "--port", Port(), "--in", in, "--force"});
    EXPECT_EQ(CLI_REFUSED, r.code);
    EXPECT_TRUE(Contains(r.out, "DetectRangeMax: 429496729.50 m\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "   0         0.00        96.33     30.00           30.00\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "   3         2.10        30.00     20.49           30.00\n")) << r.out;
    EXPECT_FALSE(Contains(r.out, "   0         0.00       200.00")) << r.out;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    EXPECT_TRUE(Contains(r.err, "the module does not hold 2 of the file's values: DetectRangeMax (file 1e+308 m, module "
                                "429496729.50 m), TriggerGate0Threshold (file 200.00 dB, module 96.33 dB)"))
        << r.err;
    // The table is whole however long a value is.
    for (int g = 0; g < 16; ++g) {
        char head[16];
        std::snprintf(head, sizeof head, "\n%4d  ", g);
        EXPECT_TRUE(Contains(r.out, head)) << g;
    }
    ExpectModuleReleased();

    // A file the module holds to its own resolution (20.5 dB is 112 linear, 20.49 dB) is written.
    r = Cli({"params", "write", "--port", Port(), "--in", File("ok.xml", "<RadarParam HoldGate3Threshold=\"20.5\" "
                                                                         "DetectRangeMax=\"5.55\"/>")});
    EXPECT_EQ(CLI_OK, r.code) << r.err;
    EXPECT_TRUE(Contains(r.out, "DetectRangeMax: 5.60 m\n")) << r.out;
    ExpectModuleReleased();
}

TEST_F(CliFaults, OutRefusesToReplaceOtherFilesAndKeepsForeignAttributes)
{
    const std::string notes = File("notes.txt", "my notes\n");
    const std::string program = File("tool", std::string("\x7f"
                                                         "ELF\x02\x01\x01\0\0\0",
                                                         10));
    fs::permissions(program, fs::perms::owner_all);
    for (const std::string& path : {notes, program}) {
        SCOPED_TRACE(path);
        const std::string before = ReadAll(path);
        const CliRun r = Cli({"params", "read", "--port", Port(), "--out", path});
        EXPECT_EQ(CLI_FILE_ERROR, r.code);
        EXPECT_TRUE(Contains(r.err, path + " is not a parameter file")) << r.err;
        EXPECT_TRUE(Contains(r.err, "--force")) << r.err;
        EXPECT_EQ(1, Lines(r.err));
        EXPECT_EQ(before, ReadAll(path));
    }
    EXPECT_TRUE(ModuleReceivedNothing());

    CliRun r = Cli({"params", "read", "--port", Port(), "--out", notes, "--force"});
    EXPECT_EQ(CLI_OK, r.code) << r.err;
    EXPECT_TRUE(Contains(ReadAll(notes), "DetectRangeMax=\"10.5\"")) << ReadAll(notes);
    EXPECT_FALSE(Contains(ReadAll(notes), "my notes"));

    // An existing parameter file keeps what the module does not hold.
    const std::string site = File("site.xml", "<RadarParam RangeResolution=\"0.5\" Site=\"hall 2\" DetectRangeMax=\"3\"/>");
    r = Cli({"params", "read", "--port", Port(), "--out", site});
    EXPECT_EQ(CLI_OK, r.code) << r.err;
    const std::string xml = ReadAll(site);
    EXPECT_TRUE(Contains(xml, "RangeResolution=\"0.5\"")) << xml;
    EXPECT_TRUE(Contains(xml, "Site=\"hall 2\"")) << xml;
    EXPECT_TRUE(Contains(xml, "DetectRangeMax=\"10.5\"")) << xml;
    EXPECT_TRUE(Contains(r.out, "   2         1.00        30.00")) << r.out;  // distances from the file's resolution
    ExpectModuleReleased();
}

TEST_F(CliFaults, BusyPortIsNotAPermissionProblem)
{
    // The device interface opens ports by number, so the pseudo-terminal's path is registered
    // under one. The holder must have the port open before the command runs.
    const int number = RegisterVirtualSerialPort("held", Port(), "");
    IRadarDevice* holder = QMX_Interface_RadarDevice_Serial_Create();
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(holder, number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    const CliRun r = Cli({"params", "read", "--port", Port()});
    QMX_Interface_RadarDevice_Serial_Destroy(holder);
    UnregisterVirtualSerialPort("held");
    EXPECT_EQ(CLI_PORT_ERROR, r.code);
    EXPECT_TRUE(Contains(r.err, "in use by another program")) << r.err;
    // dialout is the group that gives access to serial ports on many Linux systems; advice about
    // it would mislead when the port is merely taken.
    EXPECT_FALSE(Contains(r.err, "dialout")) << r.err;
    EXPECT_EQ(1, Lines(r.err));
}

TEST_F(CliFaults, InterruptDuringAnOperationStillReleasesTheModule)
{
    // The delay keeps the read going long enough for the signal to arrive in the middle of it.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().ackDelayMs = 300; });
    CliRun r{};
    // The command blocks until it is done, so it runs in its own thread. Its result may be looked
    // at only after the join.
    std::thread run([&] { r = Cli({"params", "read", "--port", Port()}); });
    // Ctrl+C once the read has begun.
    bool reading = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reading && std::chrono::steady_clock::now() < until) {
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) {
            for (const auto& c : sim.ReceivedCommands()) reading = reading || c.code == RADAR_CMD_READ_PARAM;
        });
        if (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(reading);
    // The default action of SIGINT would end the test process, so it is raised only after the
    // module has received a read request, when the command is well under way.
    std::raise(SIGINT);
    run.join();
    EXPECT_EQ(CLI_INTERRUPTED, r.code);
    EXPECT_TRUE(Contains(r.err, "reading the parameters: interrupted")) << r.err;
    EXPECT_EQ(1, Lines(r.err)) << r.err;
    ExpectModuleReleased();
}

TEST_F(CliFaults, JsonDiffAndVerbose)
{
    CliRun r = Cli({"params", "read", "--port", Port(), "--json"});
    ASSERT_EQ(CLI_OK, r.code) << r.err;
    EXPECT_EQ(0u, r.out.find("{\"port\":\"" + Port() + "\",\"version\":\"v1.2.0\",\"serialNumber\":\"HX8K-000123\","
                                                       "\"DetectRangeMax\":10.5,\"ObjectDisappearDelayTime\":20,"))
        << r.out;
    EXPECT_TRUE(Contains(r.out, "{\"gate\":15,\"distance\":10.5,\"trigger\":30,\"hold\":30,\"motionless\":30}]}\n")) << r.out;
    EXPECT_EQ(1, Lines(r.out));

    const std::string site = File("site.xml", "<RadarParam DetectRangeMax=\"5.5\" TriggerGate1Threshold=\"30\"/>");
    r = Cli({"params", "diff", "--port", Port(), "--in", site});
    EXPECT_EQ(CLI_REFUSED, r.code) << r.err;
    EXPECT_EQ("Attribute       File  Module  Unit\nDetectRangeMax  5.50   10.50  m\n", r.out);
    r = Cli({"params", "diff", "--port", Port(), "--in", site, "--json"});
    EXPECT_EQ(CLI_REFUSED, r.code);
    EXPECT_EQ("{\"port\":\"" + Port() + "\",\"file\":\"" + site +
                  "\",\"differences\":[{\"attribute\":\"DetectRangeMax\",\"unit\":\"m\",\"file\":5.5,\"module\":10.5}]}\n",
              r.out);
    r = Cli({"params", "diff", "--port", Port(), "--in", File("same.xml", "<RadarParam DetectRangeMax=\"10.5\"/>")});
    EXPECT_EQ(CLI_OK, r.code) << r.err;
    ExpectModuleReleased();

    r = Cli({"params", "read", "--port", Port(), "--verbose"});
    EXPECT_EQ(CLI_OK, r.code);
    EXPECT_TRUE(Contains(r.err, "opened.\n")) << r.err;
    EXPECT_TRUE(Contains(r.err, "ReadSetting_RadarOperatorConfig, result: Success\n")) << r.err;
    EXPECT_FALSE(Contains(r.err, "\r")) << r.err;
}

}  // namespace
