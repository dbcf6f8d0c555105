// Faults at the edge of a command's run: a parameter read that fails at connect ends capture as
// it ends stream (one line, its exit code, nothing recorded, the module released).
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"

#include "sim/module_simulator.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Lines;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliSmallFaults, AThresholdReadThatFailsAtConnectEndsCaptureAsItEndsStream)
{
    SetCliInterrupted(false);
    TempFolder dir;
    struct Case {
        const char* name;
        std::vector<std::string> command;  // --port is put after the first word
        int failRead;  // the connect reads four chunks, from 0
        int lateRead;  // answered 3 s late, past --timeout 1
        int code;
        const char* says;
    } cases[] = {
        {"capture, refused", {"capture", "--seconds", "1", "--out", dir.str() + "/a"}, 0, -1, CLI_REFUSED, "reading the thresholds: request 1 of 4"},
        {"capture, refused last", {"capture", "--seconds", "1", "--out", dir.str() + "/b"}, 3, -1, CLI_REFUSED, "reading the thresholds: request 4 of 4"},
        {"capture, no answer", {"capture", "--seconds", "1", "--out", dir.str() + "/c", "--timeout", "1"}, -1, 1, CLI_NO_ANSWER, "reading the thresholds"},
        {"stream, refused", {"stream", "--seconds", "1"}, 0, -1, CLI_REFUSED, "reading the thresholds: request 1 of 4"},
        {"stream, no answer", {"stream", "--seconds", "1", "--timeout", "1"}, -1, 1, CLI_NO_ANSWER, "reading the thresholds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hxsim::PtySimulatorServer server;
        server.WithSimulator([&](hxsim::ModuleSimulator& m) {
            m.Faults().failReadChunk = c.failRead;
            m.Faults().lateReadChunk = c.lateRead;
            m.Faults().lateReadDelayMs = 3000;
        });
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        std::vector<std::string> args = c.command;
        args.insert(args.begin() + 1, {"--port", server.DevicePath()});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.out, "") << "nothing was recorded or streamed";
        server.WithSimulator([](hxsim::ModuleSimulator& m) {
            EXPECT_FALSE(m.InCommandMode());
            EXPECT_EQ(100, m.FunctionMode());
        });
        server.Stop();
    }
    // No capture file was begun.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
