// Saturation detection dialog: states and buttons, prepare, the start step with the owner
// disabled, the result texts, hiding and showing again.
#include "controls/private_messages.h"
#include "realtime/saturate_calibration_dlg.h"
#include "realtime/core/saturation_check.h"
#include "sim_device.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Checks the saturation dialog by its text, state and buttons. A small fixture builds owner
// window, page and dialog, and the cases either send the result message directly without a device
// or run prepare and start against a simulator. Expected texts come from the string table, with
// line ends reduced to a plain newline so that they compare equal to what the dialog reports. The
// steps go from idle through prepared and running to finished, and hiding brings the dialog back
// to idle.
QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)).replace("\r\n", "\n"); }

// The page is a Qt child of the owner, so it is freed with it. The dialog is made on the page, as
// in the application, and works out the owner window from there. A null device is enough for tests
// that send messages only.
struct Fixture {
    explicit Fixture(IRadarDevice* device)
    {
        owner.resize(400, 300);
        page = new QWidget(&owner);
        dlg = new CSaturateCalibrationDlg(page);
        dlg->Create(device);
        owner.show();
    }
    QPushButton* Prepare() const { return dlg->findChild<QPushButton*>("5001"); }
    QPushButton* Start() const { return dlg->findChild<QPushButton*>("5002"); }
    QWidget owner;  // the main window
    QWidget* page;
    CSaturateCalibrationDlg* dlg;
};

class SaturationDlgTest : public ::testing::Test {
protected:
    void SetUp() override { SetProcessPreferredUILanguages({"en-US"}); }
    // The language is a process-wide setting and one test switches it to Chinese, so it is put
    // back for the tests that follow.
    void TearDown() override { SetProcessPreferredUILanguages({"en-US"}); }
};

TEST_F(SaturationDlgTest, CreatedHiddenAndShownAtTheFirstStep)
{
    Fixture f(nullptr);
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->windowTitle(), "Saturation Detection");
    EXPECT_EQ(f.dlg->Owner(), &f.owner);
    f.dlg->show();
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kClickThePrepareCalibrationButton));
    EXPECT_TRUE(f.Prepare()->isEnabled());
    EXPECT_FALSE(f.Start()->isEnabled());
}

TEST_F(SaturationDlgTest, ResultCodesGiveTheirTextsAndReleaseTheOwner)
{
    // Three different codes share text 10375, so the code is printed with a failure to tell them
    // apart.
    struct Case {
        int code;
        int textId;
    } cases[] = {{kSaturationPassed, 10373},
                 {kSaturationFailed, 10374},
                 {kSaturationInteractionFailed, 10375},
                 {kSaturationNoFrame, 10375},
                 {kSaturationSilent, 10375},
                 {kSaturationLinkLost, 10550}};
    for (const Case& c : cases) {
        // A fresh dialog per code, because the finished state leaves both buttons off until the
        // dialog is hidden.
        Fixture f(nullptr);
        f.dlg->show();
        // Disabled by hand because no check was started; the result message alone must enable it
        // again.
        f.owner.setEnabled(false);
        SendWindowMessage(f.dlg, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(static_cast<intptr_t>(c.code)), 0);
        EXPECT_EQ(f.dlg->StateText(), Text(c.textId)) << c.code;
        EXPECT_TRUE(f.owner.isEnabled()) << c.code;
        EXPECT_EQ(f.dlg->State(), kSaturationFinished);
        EXPECT_FALSE(f.Prepare()->isEnabled());
        EXPECT_FALSE(f.Start()->isEnabled());
    }
}

// Refused because the realtime stream held the device: nothing ran, Start may be pressed again.
TEST_F(SaturationDlgTest, BusyResultKeepsThePreparedState)
{
    Fixture f(nullptr);
    f.dlg->show();
    SendWindowMessage(f.dlg, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(static_cast<intptr_t>(kSaturationBusy)), 0);
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kStopTheRealtimeStreamBefore));
    EXPECT_EQ(f.dlg->State(), kSaturationPrepared);
    EXPECT_TRUE(f.Start()->isEnabled());
}

TEST_F(SaturationDlgTest, RefusedPrepareStaysIdle)
{
    SimDevice sim({});
    ASSERT_TRUE(sim.Open());
    sim.With([](hxsim::ModuleSimulator& m) { m.Faults().procedures.refuseSaturationPrepare = true; });
    Fixture f(sim.Device());
    f.dlg->show();
    f.Prepare()->click();
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kSendPrepareSaturationDetectionCommandFailed));
    EXPECT_EQ(f.dlg->State(), kSaturationIdle);
    EXPECT_TRUE(f.Prepare()->isEnabled());
    EXPECT_FALSE(f.Start()->isEnabled());
}

TEST_F(SaturationDlgTest, PreparePowerCycleStartResultThenHideAndShowAgain)
{
    hxsim::SimOptions o;
    o.saturationPowerCycleMs = 200;
    SimDevice sim(o);
    ASSERT_TRUE(sim.Open());
    Fixture f(sim.Device());
    f.dlg->show();
    f.Prepare()->click();
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kSendPrepareSaturationDetectionCommand));
    EXPECT_EQ(f.dlg->State(), kSaturationPrepared);
    EXPECT_FALSE(f.Prepare()->isEnabled());
    EXPECT_TRUE(f.Start()->isEnabled());
    // The module restarts on its own shortly after the prepare; wait until it is back.
    bool back = false;
    ASSERT_TRUE(PumpUntil([&] {
        sim.With([&](hxsim::ModuleSimulator& m) { back = m.NowMs() > 1500; });
        return back;
    }));

    f.Start()->click();
    EXPECT_EQ(f.dlg->State(), kSaturationRunning);
    EXPECT_FALSE(f.owner.isEnabled());
    EXPECT_FALSE(f.Prepare()->isEnabled());
    EXPECT_FALSE(f.Start()->isEnabled());
    f.dlg->close();
    EXPECT_TRUE(f.dlg->isVisible()) << "no closing while running";
    ASSERT_TRUE(PumpUntil([&] { return f.dlg->State() == kSaturationFinished; }));
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kSaturationDetectionFunctionExecutedSuccessfully));
    EXPECT_TRUE(f.owner.isEnabled());

    f.dlg->close();
    EXPECT_FALSE(f.dlg->isVisible());
    EXPECT_EQ(f.dlg->State(), kSaturationIdle);
    f.dlg->show();
    EXPECT_EQ(f.dlg->StateText(), Text(strid::kClickThePrepareCalibrationButton));
    EXPECT_TRUE(f.Prepare()->isEnabled());
    EXPECT_FALSE(f.Start()->isEnabled());
}

TEST_F(SaturationDlgTest, ChineseTexts)
{
    // Set before the fixture builds the dialog, so that title, button and state text are loaded in
    // Chinese.
    SetProcessPreferredUILanguages({"zh-CN"});
    Fixture f(nullptr);
    f.dlg->show();
    EXPECT_EQ(f.dlg->windowTitle(), "饱和检测");
    EXPECT_EQ(f.dlg->StateText(), "请先点击准备饱和检测按钮");
    EXPECT_EQ(f.Prepare()->text(), "准备饱和检测");
}

}  // namespace
