// "Gen. Thres." as the page runs it: stream stopped, dialog, re-read after success, stream
// started again in every case.
#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "controls/scripted_ui_services.h"
#include "realtime/sensing_generator_dlg.h"
#include "sim_device.h"
#include "realtime/threshold_generation_flow.h"
#include "resources/ui_language.h"
#include "controls/ui_seam.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs RunThresholdGeneration with a recording Page in place of the real one and a runner that
// works the dialog as a user would. Page notes the order of the hook calls, RunAndEnd starts the
// generation, waits and closes the dialog, and SimDevice supplies the module. Each test then
// compares the returned code, the hook order and the config record, and some also look at the
// module or the messages shown.
struct Page {
    std::vector<std::string> calls;
    ThresholdGenerationPageHooks Hooks()
    {
        // The order is stop, start, apply, not the order of the calls. The lambdas hold this, so
        // the Page must stay in place while its hooks are in use.
        return {[this] { calls.push_back("StopRealtime"); }, [this] { calls.push_back("StartRealtime"); },
                [this] { calls.push_back("ApplyRecord"); }};
    }
};

// Start, wait for the result, then end the dialog with Close or the close box.
std::function<int(CSensingGeneratorDlg&)> RunAndEnd(bool viaCloseButton)
{
    return [viaCloseButton](CSensingGeneratorDlg& d) {
        QSignalSpy finished(&d, &QDialog::finished);
        d.Open();
        d.findChild<QPushButton*>("3510")->click();
        // A stopped worker alone is not enough: a dialog that has not begun is not running either.
        // The state lines show that there was a run.
        EXPECT_TRUE(PumpUntil([&] { return !d.IsRunning() && !d.StateLines().empty(); }));
        if (viaCloseButton)
            d.findChild<QPushButton*>("1")->click();
        else
            d.close();
        // The signal's argument is the dialog's result code. -1 stands for a dialog that finished
        // more than once or not at all.
        return finished.count() == 1 ? finished.at(0).at(0).toInt() : -1;
    };
}

class GenerationFlowTest : public ::testing::Test {
protected:
    void SetUp() override { SetProcessPreferredUILanguages({"en-US"}); }
    CScriptedUiServices ui;
    // Declared after ui because it takes its address: members are built in this order and
    // destroyed in reverse, so the scope never outlives the services.
    CScopedUiServices scope{&ui};
};

TEST_F(GenerationFlowTest, NotConnectedShowsTheMessageAndTouchesNothing)
{
    Page page;
    RadarOperatorConfig config;
    QWidget owner;
    EXPECT_EQ(RunThresholdGeneration(&owner, nullptr, &config, page.Hooks(), RunAndEnd(true)), 0);
    ASSERT_EQ(ui.CallsOf(CScriptedUiServices::CallKind::Message).size(), 1u);
    EXPECT_EQ(ui.CallsOf(CScriptedUiServices::CallKind::Message)[0].text, "Device Not Connected");
    EXPECT_TRUE(page.calls.empty());
}

hxsim::SimOptions Quick()
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 1000;
    return o;
}

TEST_F(GenerationFlowTest, SuccessReadsTheNewThresholdsBackIntoTheRecord)
{
    SimDevice sim(Quick());
    ASSERT_TRUE(sim.Open());
    Page page;
    RadarOperatorConfig config;
    QWidget owner;
    EXPECT_EQ(RunThresholdGeneration(&owner, sim.Device(), &config, page.Hooks(), RunAndEnd(true)), HX_IDOK);
    // The record is applied before the stream restarts, so the page has the new thresholds by
    // then.
    EXPECT_EQ(page.calls, (std::vector<std::string>{"StopRealtime", "ApplyRecord", "StartRealtime"}));
    sim.With([&](hxsim::ModuleSimulator& m) {
        // Gate thresholds have consecutive parameter numbers, so gate 15 is read at the base plus
        // 15. The module keeps linear values and the record decibels, hence the conversion.
        EXPECT_DOUBLE_EQ(config.TriggerGateThreshold[15], LinearThresholdToDb(m.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 15)));
        EXPECT_DOUBLE_EQ(config.MotionlessHoldGateThreshold[3],
                         LinearThresholdToDb(m.GetParam(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + 3)));
        EXPECT_FALSE(m.InCommandMode());
    });
    // 30.0 is what a fresh record holds, as the tests below show; without this check a re-read
    // that changed nothing could go unnoticed.
    EXPECT_NE(config.TriggerGateThreshold[15], 30.0);
}

// A generation that succeeded but whose thresholds cannot be read back is not passed off as
// done: the user is told, and the record keeps what it had.
TEST_F(GenerationFlowTest, RefusedReadBackIsReportedAndKeepsTheRecord)
{
    SimDevice sim(Quick());
    ASSERT_TRUE(sim.Open());
    sim.With([](hxsim::ModuleSimulator& m) { m.Faults().failReadChunk = 0; });
    Page page;
    RadarOperatorConfig config;
    QWidget owner;
    // The code is still HX_IDOK, because it reports how the dialog ended; the failed read-back
    // shows only in the message and the unchanged record.
    EXPECT_EQ(RunThresholdGeneration(&owner, sim.Device(), &config, page.Hooks(), RunAndEnd(true)), HX_IDOK);
    const auto messages = ui.CallsOf(CScriptedUiServices::CallKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The new thresholds could not be read back from the module.");
    EXPECT_EQ(config.TriggerGateThreshold[15], 30.0);
    EXPECT_EQ(page.calls.back(), "StartRealtime");
    sim.With([](hxsim::ModuleSimulator& m) { EXPECT_FALSE(m.InCommandMode()); });
}

TEST_F(GenerationFlowTest, CloseBoxOrFailureKeepsTheRecordAndStillRestartsTheStream)
{
    struct Case {
        const char* name;
        bool closeButton;
        std::function<void(hxsim::ModuleSimulator&)> setup;
    } cases[] = {
        {"close box after success", false, [](hxsim::ModuleSimulator&) {}},
        {"module goes quiet mid-way", true,
         [](hxsim::ModuleSimulator& m) { m.Faults().procedures.generationSilentAtPercent = 30; }},
    };
    for (const Case& c : cases) {
        // A new module for each case, so that a fault set in one does not reach the next.
        SimDevice sim(Quick());
        ASSERT_TRUE(sim.Open());
        sim.With(c.setup);
        Page page;
        RadarOperatorConfig config;
        QWidget owner;
        // Success and the Close button are both needed for HX_IDOK. The first case has the success
        // but leaves by the close box; the second uses the button after a failed run.
        EXPECT_EQ(RunThresholdGeneration(&owner, sim.Device(), &config, page.Hooks(), RunAndEnd(c.closeButton)),
                  HX_IDCANCEL)
            << c.name;
        EXPECT_EQ(page.calls, (std::vector<std::string>{"StopRealtime", "StartRealtime"})) << c.name;
        EXPECT_EQ(config.TriggerGateThreshold[15], 30.0) << c.name << ": not re-read";
    }
}

}  // namespace
