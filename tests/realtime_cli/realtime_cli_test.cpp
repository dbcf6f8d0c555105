// halvex8k thresholds generate and saturation prepare|start through the real serial code,
// against the simulated module on a pseudo-terminal.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "sim/module_simulator.h"
#include "params/core/param_transfer.h"
#include "sim/pty_server.h"
#include "device/radar_catalogue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using hxtest::Cli;
using hxtest::CliRun;

// Plain substring search with case respected, so the expected texts below must match the program's
// wording exactly.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test calls Serve first, runs commands through Cli against Port(), then looks inside the
// module with WithSimulator. Port, ExpectClosed and WaitForPowerCycle all use the server without a
// null check, so none of them may run before Serve.
class RealtimeCli : public ::testing::Test {
protected:
    // Can be called several times in one test: each call builds a new simulator, so faults and
    // parameters from the previous case do not carry over. The setup runs before Start, so its
    // changes are in place before a command can reach the module, and it can override the options
    // set here.
    void Serve(const std::function<void(hxsim::ModuleSimulator&)>& setup = {})
    {
        hxsim::SimOptions o;
        o.scenePerson = false;
        o.generationMs = 1500;
        o.saturationPowerCycleMs = 200;
        server = std::make_unique<hxsim::PtySimulatorServer>(o);
        if (setup) server->WithSimulator(setup);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void TearDown() override
    {
        // A test that ended before Serve created a server leaves this null. Tests that stop the
        // server themselves reach this call too, so Stop has to accept a second call.
        if (server) server->Stop();
    }
    std::string Port() const { return server->DevicePath(); }
    // The module as the window leaves it: function mode, out of command mode.
    void ExpectClosed()
    {
        server->WithSimulator([](hxsim::ModuleSimulator& m) {
            EXPECT_EQ(m.FunctionMode(), 100);
            EXPECT_FALSE(m.InCommandMode());
        });
    }
    // Waits (bounded) until the module has restarted after the prepare.
    void WaitForPowerCycle()
    {
        // With both at 0 the loop would never run; the next line moves the target ahead of the
        // module's clock.
        uint64_t now = 0, until = 0;
        // The target is on the module's own clock, 800 ms ahead, four times the 200 ms power cycle
        // set in Serve.
        server->WithSimulator([&](hxsim::ModuleSimulator& m) { until = m.NowMs() + 800; });
        // At most 300 sleeps of 10 ms, about 3 s. Running out does not fail the test here; the
        // command that follows has to show it.
        for (int i = 0; i < 300 && now < until; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            server->WithSimulator([&](hxsim::ModuleSimulator& m) { now = m.NowMs(); });
        }
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
};

TEST_F(RealtimeCli, GenerateNamesTheDisturbedGatesAndPrintsWhatTheModuleNowHolds)
{
    // Bits 0 and 2 of the mask are set, so gates 0 and 2 count as disturbed. At 0.7 m per gate
    // that gives the 0.0 and 1.4 m expected in the output.
    Serve([](hxsim::ModuleSimulator& m) { m.Options().generationExtraMask = 0x0005; });
    const CliRun r = Cli({"thresholds", "generate", "--port", Port(), "--moving", "2.0", "--motionless", "3.5"});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_TRUE(Has(r.out, "Successfully generated.")) << r.out;
    EXPECT_TRUE(Has(r.out, "at a distance of 0.0,1.4 meters")) << r.out;
    EXPECT_TRUE(Has(r.out, "Disturbed gates: 0 (0.0 m), 2 (1.4 m)\n")) << r.out;
    server->WithSimulator([&](hxsim::ModuleSimulator& m) {
        // The coefficients travel in tenths as 16-bit values, low byte first: 2.0 becomes 20, 0
        // and fills the first two places, 3.5 becomes 35, 0. The flag is assigned, not
        // accumulated, so the last generate command decides.
        bool payloadSeen = false;
        for (const auto& c : m.ReceivedCommands())
            if (c.code == RADAR_CMD_SENSING_GENERATE) payloadSeen = c.payload == std::vector<uint8_t>{20, 0, 20, 0, 35, 0};
        EXPECT_TRUE(payloadSeen);
        // The first, a middle and the last gate stand for the table. Each expected row is built
        // from the thresholds the module holds now, so output that differs from the stored values
        // fails; gate 7, for example, must show 4.90 m.
        for (int g : {0, 7, 15}) {
            char row[96];
            std::snprintf(row, sizeof row, "%4d  %11.2f  %11.2f  %8.2f  %14.2f\n", g, g * 0.7,
                          LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_TRIGGER_GATE_THRESHOLD + g))),
                          LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_HOLD_GATE_THRESHOLD + g))),
                          LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + g))));
            EXPECT_TRUE(Has(r.out, row)) << row << r.out;
        }
        // The row comparison alone would also pass if generation had changed nothing.
        EXPECT_NE(m.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 15), 1000u) << "generated, not the default";
    });
    ExpectClosed();
}

TEST_F(RealtimeCli, GenerateFailuresHaveTheirExitCodes)
{
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::function<void(hxsim::ModuleSimulator&)> setup;
        int code;
        const char* err;
    } cases[] = {
        {"coefficient too small", {"--moving", "0.5"}, {}, CLI_USAGE, "--moving must be a number from 1.0 to 20.0"},
        {"coefficient not a number", {"--motionless", "x"}, {}, CLI_USAGE, "--motionless"},
        {"refused", {}, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.refuseGeneration = true; }, CLI_REFUSED, "threshold generation command"},
        {"module goes quiet mid-way", {}, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.generationSilentAtPercent = 40; }, CLI_NO_ANSWER, "generation progress at"},
        {"supply interference", {}, [](hxsim::ModuleSimulator& m) { m.SetParam(PARAM_POWER_INTERFERENCE, 2 | (150u << 16)); }, CLI_REFUSED, "Power interference detected during generation"},
    };
    for (const Case& c : cases) {
        Serve(c.setup);
        std::vector<std::string> args = {"thresholds", "generate", "--port", Port()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.err)) << c.name << ": " << r.err;
        if (c.code != CLI_USAGE) ExpectClosed();
        server->Stop();
    }
}

TEST_F(RealtimeCli, SaturationPreparePowerCycleStart)
{
    struct Case {
        const char* name;
        std::function<void(hxsim::ModuleSimulator&)> setup;
        int code;
        const char* text;
    } cases[] = {
        {"passes", {}, CLI_OK, "The saturation check passed"},
        {"saturated", [](hxsim::ModuleSimulator& m) { m.Options().saturated = true; }, CLI_REFUSED,
         "The saturation check failed"},
        {"frame split over blocks",
         [](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationShape = hxsim::SaturationFrameShape::Split; },
         CLI_OK, "check passed"},
        {"start refused", [](hxsim::ModuleSimulator& m) { m.Faults().procedures.refuseSaturationStart = true; },
         CLI_REFUSED, "The saturation check could not be run."},
    };
    for (const Case& c : cases) {
        Serve(c.setup);
        const CliRun prepared = Cli({"saturation", "prepare", "--port", Port()});
        ASSERT_EQ(prepared.code, CLI_OK) << c.name << ": " << prepared.err;
        // The command line's next step, not the dialog's buttons.
        EXPECT_TRUE(Has(prepared.out, "Switch the module off and on again, then run: halvex8k saturation start --port " +
                                          Port() + "\n"))
            << prepared.out;
        EXPECT_FALSE(Has(prepared.out, "click") || Has(prepared.out, "button")) << prepared.out;
        WaitForPowerCycle();
        const CliRun r = Cli({"saturation", "start", "--port", Port()});
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_TRUE(Has(r.out + r.err, c.text)) << c.name << ": " << r.out << r.err;
        ExpectClosed();
        server->Stop();
    }
}

TEST_F(RealtimeCli, SaturationRefusalsAndASilentModule)
{
    Serve([](hxsim::ModuleSimulator& m) { m.Faults().procedures.refuseSaturationPrepare = true; });
    CliRun r = Cli({"saturation", "prepare", "--port", Port()});
    EXPECT_EQ(r.code, CLI_REFUSED) << r.err;
    EXPECT_TRUE(Has(r.err, "preparing the saturation check: refused by the module")) << r.err;
    server->Stop();

    // A fresh simulator drops the prepare refusal, so this half gets past prepare and meets
    // silence only at start.
    Serve([](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; });
    ASSERT_EQ(Cli({"saturation", "prepare", "--port", Port()}).code, CLI_OK);
    WaitForPowerCycle();
    r = Cli({"saturation", "start", "--port", Port()});
    EXPECT_EQ(r.code, CLI_NO_ANSWER) << "a silent module has not passed: " << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "The saturation check could not be run.")) << r.err;
    EXPECT_FALSE(Has(r.out, "passed"));
    ExpectClosed();
}

TEST_F(RealtimeCli, DeadlineAndCtrlCEndBothProceduresWithTheClosingSequence)
{
    // Generation would take 60 s, so the 1.5 s deadline is sure to come first. It ends with the
    // same exit code as a module that stops answering.
    Serve([](hxsim::ModuleSimulator& m) { m.Options().generationMs = 60000; });
    CliRun r = Cli({"thresholds", "generate", "--port", Port(), "--timeout", "1.5"});
    EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.err;
    ExpectClosed();
    server->Stop();

    // Silence keeps the start command waiting, which leaves time for the interruption to arrive
    // while it runs.
    Serve([](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; });
    ASSERT_EQ(Cli({"saturation", "prepare", "--port", Port()}).code, CLI_OK);
    WaitForPowerCycle();
    // Ctrl+C once the start command has reached the module.
    std::thread interrupter([&] {
        // Cli blocks the main thread, so a second thread polls the received commands every 10 ms,
        // for about 10 s at most.
        for (int i = 0; i < 1000; ++i) {
            bool started = false;
            server->WithSimulator([&](hxsim::ModuleSimulator& m) {
                for (const auto& c : m.ReceivedCommands()) started = started || c.code == RADAR_CMD_SATURATION_START;
            });
            if (started) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Set even when the loop ran out, so a start command that never arrived does not keep the
        // test waiting for this thread's signal.
        SetCliInterrupted(true);
    });
    r = Cli({"saturation", "start", "--port", Port()});
    // Join before clearing the flag: otherwise the thread could set it again afterwards and
    // interrupt a later command in the same process.
    interrupter.join();
    SetCliInterrupted(false);
    EXPECT_EQ(r.code, CLI_INTERRUPTED) << r.err;
    ExpectClosed();
}

}  // namespace
