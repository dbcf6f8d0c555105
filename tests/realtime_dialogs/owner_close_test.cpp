// The realtime page's dialogs end with the application window (as a termination signal closes
// it): the generation dialog ends ready, finished or running, its worker stopped and the stream
// left stopped; the saturation dialog hides, its worker stopped and the window enabled again;
// while the page's stream runs the saturation dialog offers neither step.
#include "controls/scripted_ui_services.h"
#include "params/core/radar_operator_config.h"
#include "controls/ui_seam.h"
#include "realtime/core/saturation_check.h"
#include "realtime/saturate_calibration_dlg.h"
#include "realtime/sensing_generator_dlg.h"
#include "realtime/threshold_generation_flow.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "sim_device.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives the two dialogs against a simulated module and closes their application window at a
// chosen moment, then checks what is left behind. The generation test goes through the page's
// entry function, which is given recording hooks and a callback that plays the user. The
// saturation tests build the dialog on a page inside a window and press its buttons. Simulator
// state is read through With, and waiting is done by pumping events until a condition holds, so
// worker results can reach the dialogs.
hxsim::SimOptions Quick()
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 1000;
    o.saturationPowerCycleMs = 200;
    return o;
}

class OwnerCloseTest : public ::testing::Test {
protected:
    void SetUp() override { SetProcessPreferredUILanguages({"en-US"}); }
    CScriptedUiServices ui;
    CScopedUiServices scope{&ui};
};

TEST_F(OwnerCloseTest, GenerationDialogEndsWithTheWindowInEveryState)
{
    enum class When { Ready,
                      Running,
                      Finished };
    for (When when : {When::Ready, When::Running, When::Finished}) {
        SimDevice sim(Quick());
        ASSERT_TRUE(sim.Open());
        std::vector<std::string> calls;
        ThresholdGenerationPageHooks hooks{[&] { calls.push_back("StopRealtime"); }, [&] { calls.push_back("StartRealtime"); },
                                           [&] { calls.push_back("ApplyRecord"); }};
        QWidget window;
        auto* page = new QWidget(&window);
        window.show();
        RadarOperatorConfig config;
        bool workerStopped = false;
        const int result = RunThresholdGeneration(page, sim.Device(), &config, hooks, [&](CSensingGeneratorDlg& d) {
            QSignalSpy finished(&d, &QDialog::finished);
            d.Open();
            if (when != When::Ready) d.findChild<QPushButton*>("3510")->click();
            if (when == When::Running) {
                EXPECT_TRUE(d.IsRunning());
            }
            if (when == When::Finished) {
                EXPECT_TRUE(PumpUntil([&] { return !d.IsRunning() && !d.StateLines().empty(); }));
            }
            window.close();
            EXPECT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
            workerStopped = !d.IsRunning();
            EXPECT_TRUE(d.EndedWithOwner());
            EXPECT_FALSE(d.isVisible());
            return finished.count() == 1 ? finished.at(0).at(0).toInt() : -1;
        });
        const int w = static_cast<int>(when);
        EXPECT_EQ(result, HX_IDCANCEL) << w;
        EXPECT_TRUE(workerStopped) << w;
        EXPECT_EQ(calls, std::vector<std::string>{"StopRealtime"}) << w << ": neither read-back nor restart";
        sim.With([&](hxsim::ModuleSimulator& m) { EXPECT_FALSE(m.InCommandMode()) << w; });
    }
}

TEST_F(OwnerCloseTest, SaturationDialogHidesAndStopsItsWorkerWithTheWindow)
{
    SimDevice sim(Quick());
    ASSERT_TRUE(sim.Open());
    // A silent module gives the check no answer, which keeps the worker busy until the window is
    // closed.
    sim.With([](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; });
    QWidget window;
    auto* page = new QWidget(&window);
    auto* dlg = new CSaturateCalibrationDlg(page);
    dlg->Create(sim.Device());
    window.show();
    dlg->show();
    dlg->findChild<QPushButton*>("5001")->click();
    ASSERT_EQ(dlg->State(), kSaturationPrepared);
    bool back = false;
    // Waits on the simulator's own clock, not on wall time. 1500 ms lies well past the 200 ms
    // power cycle set in Quick.
    ASSERT_TRUE(PumpUntil([&] {
        sim.With([&](hxsim::ModuleSimulator& m) { back = m.NowMs() > 1500; });
        return back;
    }));
    QSignalSpy running(dlg, &CSaturateCalibrationDlg::checkRunningChanged);
    dlg->findChild<QPushButton*>("5002")->click();
    ASSERT_TRUE(dlg->IsRunning());
    EXPECT_FALSE(window.isEnabled());
    window.close();
    // No events are pumped between the close and these checks, so the stop, the hiding and the
    // enabling must be done before close returns.
    EXPECT_FALSE(dlg->IsRunning()) << "stopped within one fetch, not after the 200 attempts";
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(window.isEnabled());
    // One signal for the start and one for the end; index 1 is the second and must carry false.
    ASSERT_EQ(running.count(), 2);
    EXPECT_FALSE(running.at(1).at(0).toBool());
    sim.With([](hxsim::ModuleSimulator& m) { EXPECT_FALSE(m.InCommandMode()); });
}

TEST_F(OwnerCloseTest, SaturationStepsAreOffWhileTheStreamRuns)
{
    QWidget window;
    auto* dlg = new CSaturateCalibrationDlg(new QWidget(&window));
    dlg->Create(nullptr);
    window.show();
    dlg->show();
    QPushButton* prepare = dlg->findChild<QPushButton*>("5001");
    ASSERT_TRUE(prepare->isEnabled());
    dlg->SetStreamRunning(true);
    EXPECT_FALSE(prepare->isEnabled());
    EXPECT_FALSE(dlg->findChild<QPushButton*>("5002")->isEnabled());
    dlg->OnStart();
    EXPECT_FALSE(dlg->IsRunning());
    EXPECT_EQ(dlg->StateText(), QString::fromUtf8(LoadStringUtf8(strid::kStopTheRealtimeStreamBefore)));
    dlg->SetStreamRunning(false);
    EXPECT_TRUE(prepare->isEnabled());
}

}  // namespace
