// halvex8k params write and diff against the simulator on a pseudo-terminal: the page's limits
// apply to a file's values, only the values a file names are sent, every value is checked
// afterwards, and the comparison prints as an aligned table.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"

#include "device/radar_catalogue.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Lines;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ParamsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCliInterrupted(false);
        Restart();
    }
    void TearDown() override { server->Stop(); }
    // A module fresh from its start (the read faults count reads from there).
    void Restart()
    {
        if (server) server->Stop();
        server = std::make_unique<hxsim::PtySimulatorServer>();
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    std::string Port() const { return server->DevicePath(); }
    std::string File(const std::string& name, const std::string& content)
    {
        dir.Write(name, content);
        return (dir / name).string();
    }
    // The parameter ids of every write the module received.
    std::set<uint16_t> WrittenIds()
    {
        std::set<uint16_t> ids;
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) {
            for (const auto& c : sim.ReceivedCommands()) {
                if (c.code != RADAR_CMD_WRITE_PARAM) continue;
                for (size_t at = 0; at + 6 <= c.payload.size(); at += 6) ids.insert(static_cast<uint16_t>(c.payload[at] | c.payload[at + 1] << 8));
            }
        });
        return ids;
    }
    uint32_t Param(uint16_t id)
    {
        uint32_t v = 0;
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) { v = sim.GetParam(id); });
        return v;
    }
    void Faults(const std::function<void(hxsim::SimFaults&)>& set)
    {
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) {
            sim.ClearReceivedCommands();
            set(sim.Faults());
        });
    }

    std::unique_ptr<hxsim::PtySimulatorServer> server;
    TempFolder dir;
};

TEST_F(ParamsCli, WriteAppliesThePagesLimitsToEveryField)
{
    struct Case {
        const char* delay;
        bool force;
        int code;
        uint32_t held;  // the module's delay afterwards
        const char* errPart;  // "" for none
    } cases[] = {
        {"3", false, CLI_FILE_ERROR, 20,
         "nothing sent: ObjectDisappearDelayTime = 3 (limits 5 to 4294967295) (--force sends them"},
        {"0", false, CLI_FILE_ERROR, 20, "ObjectDisappearDelayTime = 0 (limits 5"},
        {"3", true, CLI_OK, 3, ""},  // as a loaded file and Set would send it
        {"5", false, CLI_OK, 5, "warning: ObjectDisappearDelayTime 5 s is below the advised 20 s"},
        {"19", false, CLI_OK, 19, "warning: ObjectDisappearDelayTime 19 s"},
        {"20", false, CLI_OK, 20, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delay) + (c.force ? " --force" : ""));
        server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DISAPPEAR_DELAY, 20); });
        Faults([](hxsim::SimFaults&) {});
        const std::string in = File("delay.xml", std::string("<RadarParam ObjectDisappearDelayTime=\"") + c.delay + "\"/>");
        std::vector<std::string> args = {"params", "write", "--port", Port(), "--in", in};
        if (c.force) args.push_back("--force");
        const CliRun r = Cli(args);
        EXPECT_EQ(c.code, r.code) << r.err;
        EXPECT_EQ(c.held, Param(PARAM_DISAPPEAR_DELAY));
        if (*c.errPart) {
            EXPECT_TRUE(Contains(r.err, c.errPart)) << r.err;
            EXPECT_EQ(1, Lines(r.err)) << r.err;
        } else {
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
        if (c.code == CLI_FILE_ERROR) {
            EXPECT_TRUE(WrittenIds().empty());
        }
    }
}

// A file that gives the module nothing (every value invalid, or none it holds) is an error
// before the port is opened, never a success that wrote nothing.
TEST_F(ParamsCli, WriteOfAFileWithNothingToWriteIsAFileError)
{
    struct Case {
        const char* file;
        const char* errPart;
    } cases[] = {
        {"<RadarParam DetectRangeMax=\"far\" TriggerGate2Threshold=\"nan\"/>",
         "no valid value to write (invalid: DetectRangeMax, TriggerGate2Threshold); nothing sent"},
        {"<RadarParam ObjectDisappearDelayTime=\"-nan\"/>", "no valid value to write (invalid: ObjectDisappearDelayTime); nothing sent"},
        {"<RadarParam/>", "no valid value to write (it names no parameter the module holds)"},
        {"<RadarParam RangeResolution=\"0.7\"/>",
         "no valid value to write (it names no parameter the module holds); nothing sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Faults([](hxsim::SimFaults&) {});
        const CliRun r = Cli({"params", "write", "--port", Port(), "--in", File("bad.xml", c.file)});
        EXPECT_EQ(CLI_FILE_ERROR, r.code) << r.err;
        EXPECT_TRUE(Contains(r.err, "bad.xml: " + std::string(c.errPart))) << r.err;
        EXPECT_EQ(1, Lines(r.err)) << r.err;
        server->WithSimulator([](hxsim::ModuleSimulator& sim) { EXPECT_TRUE(sim.ReceivedCommands().empty()); });
        // A comparison with such a file would find nothing to differ and pass.
        const CliRun d = Cli({"params", "diff", "--port", Port(), "--in", File("bad.xml", c.file)});
        EXPECT_EQ(CLI_FILE_ERROR, d.code) << d.out;
        const std::string part = c.errPart;
        const std::string reason = part.substr(part.find(" ("), part.find(')') + 1 - part.find(" ("));
        EXPECT_TRUE(Contains(d.err, "bad.xml: no valid value to compare" + reason + "; nothing compared\n")) << d.err;
        EXPECT_EQ(1, Lines(d.err)) << d.err;
        EXPECT_TRUE(d.out.empty()) << d.out;
        server->WithSimulator([](hxsim::ModuleSimulator& sim) { EXPECT_TRUE(sim.ReceivedCommands().empty()); });
    }
    // One valid value among invalid ones is written, the others named in a warning.
    const CliRun r = Cli({"params", "write", "--port", Port(), "--in",
                          File("mixed.xml", "<RadarParam DetectRangeMax=\"far\" HoldGate1Threshold=\"30\"/>")});
    EXPECT_EQ(CLI_OK, r.code) << r.err;
    EXPECT_EQ(std::set<uint16_t>{PARAM_HOLD_GATE_THRESHOLD + 1}, WrittenIds());
    EXPECT_TRUE(Contains(r.err, "warning: ignored invalid DetectRangeMax")) << r.err;
}

TEST_F(ParamsCli, WriteSendsOnlyTheFilesValuesAndChecksEveryValueAfterwards)
{
    // Reads go out in chunks of 13; the second of a read starts at TriggerGate10Threshold, whose
    // low value bit the fault flips. Reads 0-3 are the connect's, 4-7 the read-back.
    struct Case {
        const char* name;
        int corruptRead;
        const char* file;
        int code;
        std::set<uint16_t> written;
        const char* errPart;
    } cases[] = {
        {"clean link", -1, "<RadarParam DetectRangeMax=\"5.5\"/>", CLI_OK, {PARAM_DETECT_RANGE_MAX}, ""},
        // The corrupted value is never written back: the module keeps its own.
        {"connect read corrupted", 1, "<RadarParam DetectRangeMax=\"5.5\"/>", CLI_REFUSED, {PARAM_DETECT_RANGE_MAX}, "1 values not in the file read differently before and after the write: TriggerGate10Threshold (before 30.004 dB, "
                                                                                                                     "after 30.000 dB); the link corrupts data"},
        // A read-back that is wrong is not printed as what the module holds with exit 0.
        {"read-back corrupted", 5, "<RadarParam DetectRangeMax=\"5.5\"/>", CLI_REFUSED, {PARAM_DETECT_RANGE_MAX}, "TriggerGate10Threshold (before 30.000 dB, after 30.004 dB)"},
        {"read-back of a written value corrupted", 5, "<RadarParam TriggerGate10Threshold=\"40\"/>", CLI_REFUSED, {PARAM_TRIGGER_GATE_THRESHOLD + 10}, "the module does not hold 1 of the file's values: TriggerGate10Threshold (file 40.0000 dB, module 40.0004 dB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        Faults([&](hxsim::SimFaults& f) { f.corruptReadChunk = c.corruptRead; });
        const CliRun r = Cli({"params", "write", "--port", Port(), "--in", File("in.xml", c.file)});
        EXPECT_EQ(c.code, r.code) << r.err;
        EXPECT_EQ(c.written, WrittenIds());
        const bool writesGate10 = c.written.count(PARAM_TRIGGER_GATE_THRESHOLD + 10) > 0;
        EXPECT_EQ(writesGate10 ? 10000u : 1000u, Param(PARAM_TRIGGER_GATE_THRESHOLD + 10)) << "30 dB, never 1001";
        if (*c.errPart) {
            EXPECT_TRUE(Contains(r.err, c.errPart)) << r.err;
            EXPECT_EQ(1, Lines(r.err)) << r.err;
        } else {
            EXPECT_TRUE(r.err.empty()) << r.err;
        }
    }
}

TEST_F(ParamsCli, DiffPrintsAnAlignedTable)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 12, 3162278); });
    const std::string site = File("site.xml", "<RadarParam DetectRangeMax=\"5.5\" ObjectDisappearDelayTime=\"7\" "
                                              "TriggerGate12Threshold=\"30\" HoldGate2Threshold=\"30\"/>");
    const CliRun r = Cli({"params", "diff", "--port", Port(), "--in", site});
    EXPECT_EQ(CLI_REFUSED, r.code) << r.err;
    EXPECT_EQ("Attribute                  File  Module  Unit\n"
              "DetectRangeMax             5.50   10.50  m\n"
              "ObjectDisappearDelayTime      7      20  s\n"
              "TriggerGate12Threshold    30.00   65.00  dB\n",
              r.out);
}

}  // namespace
