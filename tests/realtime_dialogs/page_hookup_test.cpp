// The realtime page with both dialogs hooked up, against the in-process simulator: "Gen.
// Thres." around a stopped stream with the new thresholds in the charts, and the hidden
// saturation dialog shown by the page's gesture.
#include "device/appdata/app_settings.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "realtime/object_info_dlg.h"
#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "realtime/saturate_calibration_dlg.h"
#include "realtime/core/saturation_check.h"
#include "controls/scripted_ui_services.h"
#include "realtime/sensing_generator_dlg.h"
#include "sim_device.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "controls/ui_seam.h"
#include "charts/wave_wnd.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

// Runs the whole realtime page against a simulated module, once per test in a fresh program home
// with its own settings file. Page builds simulator, parent window and page in that order, and a
// test then presses the page's button or calls its gesture. The generation dialog is operated by a
// runner function handed to the page, which the page calls between stopping and restarting its
// stream. Results are checked in three places: the module's parameters, the shared config and the
// chart history.
class PageHookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run side by side out of each
        // other's directory.
        m_home = fs::temp_directory_path() / ("hx_rt_dialogs_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_home);
        // The settings file has to exist and the home has to be set before LoadAppSettings, which
        // would otherwise not see these values.
        std::ofstream(m_home / "appConfig.xml") << "<AppConfig><ObjectInfo SaveRadarData=\"0\"/></AppConfig>";
        SetProgramHome(m_home.string());
        LoadAppSettings();
        SetProcessPreferredUILanguages({"en-US"});
    }
    void TearDown() override
    {
        // The page goes first because it was given the device and created on the parent window;
        // the simulator that owns the device goes last.
        m_page.reset();
        m_parent.reset();
        m_sim.reset();
        SetProgramHome("");
        // With an error code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }
    // Builds the page but does not show it, so a test can still set faults or look at the hidden
    // dialog. The checks are EXPECT because ASSERT needs a function that returns void.
    CObjectInfoDlg& Page(const hxsim::SimOptions& o, bool overPty = false)
    {
        m_sim = std::make_unique<SimDevice>(o, "sim-page", overPty);
        EXPECT_TRUE(m_sim->Open());
        m_parent = std::make_unique<QWidget>();
        m_parent->resize(852, 440);
        m_page = std::make_unique<CObjectInfoDlg>();
        m_page->SetDevice(m_sim->Device(), &m_config);
        EXPECT_TRUE(m_page->Create(m_parent.get()));
        m_parent->show();
        return *m_page;
    }
    // The 16 newest samples of a chart's wave 1 (the threshold curve).
    std::vector<double> ThresholdCurve(int chartId)
    {
        CWaveBuffer& b = m_page->Chart(chartId)->WaveBuffer(1);
        const int64_t n = b.GetHistoryLength();
        std::vector<double> v;
        // Reads positions n-16 to n-1: with 40 samples these are 24 to 39. With 10 samples the
        // loop starts at -6, the negative positions are skipped, and the shorter vector fails the
        // comparison with 16 gates.
        for (int64_t i = n - 16; i < n; ++i) {
            double x = 0;
            if (i >= 0 && b.GetHistorySample(i, &x)) v.push_back(x);
        }
        return v;
    }

    fs::path m_home;
    CScriptedUiServices m_ui;
    CScopedUiServices m_scope{&m_ui};
    std::unique_ptr<SimDevice> m_sim;
    // Declared before the page, which keeps a pointer to it, so that it outlives the page even
    // without TearDown.
    RadarOperatorConfig m_config;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<CObjectInfoDlg> m_page;
};

hxsim::SimOptions Quick()
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 1000;
    // Bits 0 and 2 are set, so two gates come out as disturbed.
    o.generationExtraMask = 0x0005;
    o.saturationPowerCycleMs = 200;
    return o;
}

// Start, wait for the result, Close; records whether the stream was stopped meanwhile.
std::function<int(CSensingGeneratorDlg&)> Runner(CObjectInfoDlg& page, bool* streamWasStopped)
{
    // The page is held by reference and the flag by pointer, so both must live until the runner
    // has been called.
    return [&page, streamWasStopped](CSensingGeneratorDlg& d) {
        *streamWasStopped = !page.IsRunning();
        QSignalSpy finished(&d, &QDialog::finished);
        d.Open();
        d.findChild<QPushButton*>("3510")->click();
        EXPECT_TRUE(PumpUntil([&] { return !d.IsRunning() && !d.StateLines().empty(); }));
        d.findChild<QPushButton*>("1")->click();
        // There is no pumping after the Close click, so finished has to be emitted during the
        // click. -1 stands for anything other than one finish.
        return finished.count() == 1 ? finished.at(0).at(0).toInt() : -1;
    };
}

class PageHookupOverTransport : public PageHookupTest, public ::testing::WithParamInterface<bool> {};

// Runs once per transport. The thresholds are followed from the module to the config and on to the
// charts.
TEST_P(PageHookupOverTransport, GenThresStopsTheStreamAndDrawsTheNewThresholds)
{
    CObjectInfoDlg& page = Page(Quick(), GetParam());
    page.show();
    ASSERT_TRUE(page.IsRunning());
    // Some records must be decoded first, so that the generation really interrupts a working
    // stream.
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 3; }));
    bool stopped = false;
    page.SetGenerationDialogRunner(Runner(page, &stopped));
    // The click returns after the runner has ended and the stream has been started again, so the
    // results can be checked at once.
    qobject_cast<QPushButton*>(DlgItem(&page, CObjectInfoDlg::kGenerateButton))->click();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(page.IsRunning()) << "started again after the dialog";

    std::vector<double> trigger, motionless;
    m_sim->With([&](hxsim::ModuleSimulator& m) {
        for (int g = 0; g < 16; ++g) {
            // Gate g is parameter base + g. The module holds linear values while config and charts
            // hold dB, hence the conversion before comparing.
            trigger.push_back(LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_TRIGGER_GATE_THRESHOLD + g))));
            motionless.push_back(
                LinearThresholdToDb(m.GetParam(static_cast<uint16_t>(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + g))));
        }
    });
    // 30.0 is what the config still holds after a failed generation, so a different value shows
    // that the module has new thresholds and the comparisons below mean something.
    EXPECT_NE(trigger[15], 30.0) << "generated";
    for (int g = 0; g < 16; ++g) {
        EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[g], trigger[g]) << g;
        EXPECT_DOUBLE_EQ(m_config.MotionlessHoldGateThreshold[g], motionless[g]) << g;
    }
    // Compared as whole vectors, so length, gate order and values must match exactly.
    EXPECT_EQ(ThresholdCurve(CObjectInfoDlg::kMovingChart), trigger);
    EXPECT_EQ(ThresholdCurve(CObjectInfoDlg::kMotionlessChart), motionless);
    // The counter already includes records from before the dialog, so the restart is proved by
    // three more, not by a total.
    const uint64_t before = page.RecordsDecoded();
    EXPECT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= before + 3; })) << "the stream runs again";
}

// The generator turns the parameter into a readable suffix: false gives InProcess and true gives
// Pty.
INSTANTIATE_TEST_SUITE_P(Transport, PageHookupOverTransport, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Pty" : "InProcess"; });

TEST_F(PageHookupTest, GenerationThatGoesQuietFailsAndTheStreamComesBack)
{
    CObjectInfoDlg& page = Page(Quick());
    // The module stops answering at 40 percent, so the run has begun normally and must end through
    // the dialog's own failure path.
    m_sim->With([](hxsim::ModuleSimulator& m) { m.Faults().procedures.generationSilentAtPercent = 40; });
    page.show();
    bool stopped = false;
    std::vector<SensingTextLine> lines;
    // Wraps the common runner to copy the state lines while the dialog is still at hand; the test
    // checks them after the click.
    page.SetGenerationDialogRunner([&](CSensingGeneratorDlg& d) {
        const int r = Runner(page, &stopped)(d);
        lines = d.StateLines();
        return r;
    });
    qobject_cast<QPushButton*>(DlgItem(&page, CObjectInfoDlg::kGenerateButton))->click();
    // ASSERT, since the next line reads element 0.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Generate failed.");
    EXPECT_EQ(m_config.TriggerGateThreshold[15], 30.0) << "not re-read";
    EXPECT_TRUE(page.IsRunning());
    const uint64_t before = page.RecordsDecoded();
    EXPECT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= before + 3; }));
}

TEST_F(PageHookupTest, GestureShowsTheHiddenSaturationDialogWhichRunsAndLeavesTheStreamWorking)
{
    CObjectInfoDlg& page = Page(Quick());
    CSaturateCalibrationDlg* dlg = page.SaturationDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->Owner(), m_parent.get());
    page.OnSaturationGesture();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->StateText(), "Click the Prepare Calibration button.");
    dlg->OnPrepare();
    ASSERT_EQ(dlg->State(), kSaturationPrepared);
    uint64_t simNow = 0;
    ASSERT_TRUE(PumpUntil([&] {
        m_sim->With([&](hxsim::ModuleSimulator& m) { simNow = m.NowMs(); });
        return simNow > 1200;
    }));
    dlg->OnStart();
    EXPECT_FALSE(m_parent->isEnabled()) << "the main window is disabled while the check runs";
    ASSERT_TRUE(PumpUntil([&] { return dlg->State() == kSaturationFinished; }));
    EXPECT_TRUE(m_parent->isEnabled());
    EXPECT_EQ(dlg->StateText(), QString::fromUtf8(LoadStringUtf8(strid::kSaturationDetectionFunctionExecutedSuccessfully)));
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());

    page.StartRealtime();
    EXPECT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 3; })) << "the stream works after the check";
}

}  // namespace
