// "Suggest thresholds" on the capture page, offscreen through the UI seam: the suggestion from
// the loaded recording, its curves over the page's charts, its table, and the parameter file
// it saves.
#include "capture/suggest_thresholds_dlg.h"
#include "capture/data_process_dlg.h"
#include "capture_test_support.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "charts/wave_wnd.h"
#include "params/core/param_file.h"
#include "resources/string_table.h"
#include "tests/gui/gui_test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTableWidget>

#include <cmath>
#include <fstream>

using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

constexpr int kRecords = 50;

// Record i: gate g's moving energy (g + 1) * 100 + 10 i, its motionless energy twice that.
int32_t MovingEnergy(int g, int i) { return (g + 1) * 100 + 10 * i; }

// targets: the first reports that have a target (moving).
Bytes EmptyRoom(int targets = 0)
{
    Bytes out;
    for (int i = 0; i < kRecords; ++i) {
        RealtimeRecord r;
        r.targetState = i < targets ? 1 : 0;
        for (int g = 0; g < kRealtimeGates; ++g) {
            r.moving[g] = MovingEnergy(g, i);
            r.motionless[g] = 2 * MovingEnergy(g, i);
        }
        const Bytes f = Frame(r);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Up to the next hundredth (thresholds never fall below the statistic plus the margin).
double Up2(double v) { return std::ceil(v * 100.0 - 1e-6) / 100.0; }
double Db(int32_t energy) { return 10.0 * std::log10(static_cast<double>(energy)); }

class SuggestThresholdsPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Settings whose other attributes the saved file must keep.
        WriteSettingsFile("<?xml version=\"1.0\"?>\n<AppConfig><ParamSetting ObjectDisappearDelayTime=\"45\" "
                          "TriggerGate3Threshold=\"24.5\"/></AppConfig>\n");
        LoadSettings();
        dlg = MakeWindow();
        dlg->show();
        page = &dlg->CapturePage();
        qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kCapturePageButton))->click();
        room = Write("room.dat", EmptyRoom());
    }
    std::string Write(const char* name, const Bytes& b)
    {
        std::string path = (Home() / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    void TearDown() override
    {
        dlg.reset();
        ShellTest::TearDown();
    }
    QAbstractButton* SuggestButton() const { return page->findChild<QAbstractButton*>(QStringLiteral("4110")); }
    void Load(const std::string& path)
    {
        m_ui.QueueDialogAnswer(QString::fromStdString(path));
        page->findChild<QAbstractButton*>(QString::number(CDataProcessDlg::kLoadButton))->click();
        ASSERT_TRUE(PumpUntil([&] { return !page->IsCapturing(); }));
        Pump();
    }
    CSuggestThresholdsDlg* OpenSuggestion()
    {
        SuggestButton()->click();
        Pump();
        return SuggestThresholdsOf(page);
    }
    double CurveOf(int chart) const
    {
        CWaveWnd* w = page->Chart(chart);
        if (w->m_waveCount < 3) return NAN;
        double v = NAN;
        return w->WaveBuffer(2).GetHistorySample(0, &v) ? v : NAN;
    }

    std::unique_ptr<Dlg> dlg;
    CDataProcessDlg* page = nullptr;
    std::string room;
};

}  // namespace

TEST_F(SuggestThresholdsPageTest, TheButtonWaitsForALoadedRecording)
{
    ASSERT_NE(SuggestButton(), nullptr);
    EXPECT_EQ(SuggestButton()->text(), Str(strid::kSuggestThresholds));
    EXPECT_FALSE(SuggestButton()->isEnabled());
    Load((Home() / "missing.dat").string());
    EXPECT_FALSE(SuggestButton()->isEnabled());
    Load(room);
    EXPECT_TRUE(SuggestButton()->isEnabled());
}

TEST_F(SuggestThresholdsPageTest, TheEmptyRoomsMaximumPlusTheMarginIsDrawnListedAndSaved)
{
    Load(room);
    CSuggestThresholdsDlg* s = OpenSuggestion();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->isVisible());
    ASSERT_TRUE(s->Suggestion().has_value());
    const ThresholdSuggestion& x = *s->Suggestion();
    EXPECT_EQ(x.emptyRecords, static_cast<uint64_t>(kRecords));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        EXPECT_NEAR(x.gates[g].trigger, Up2(Db(MovingEnergy(g, kRecords - 1)) + 3.0), 1e-9) << g;
        EXPECT_NEAR(x.gates[g].motionless, Up2(Db(2 * MovingEnergy(g, kRecords - 1)) + 3.0), 1e-9) << g;
        // The maximum plus a margin: nothing of the empty room triggers any more.
        EXPECT_EQ(x.gates[g].emptyTriggers + x.gates[g].emptyMotionless, 0u) << g;
    }

    // The table: gate 3's current trigger threshold is the settings' 24.5, its margin negative
    // and marked; the false triggers (moving energy over the trigger threshold) fall to none.
    QTableWidget* t = s->Table();
    ASSERT_EQ(t->rowCount(), 16);
    EXPECT_EQ(t->item(3, CSuggestThresholdsDlg::kTriggerNowColumn)->text(), QStringLiteral("24.50"));
    EXPECT_EQ(t->item(3, CSuggestThresholdsDlg::kTriggerSuggestedColumn)->text(), QString::number(x.gates[3].trigger, 'f', 2));
    EXPECT_EQ(t->item(3, CSuggestThresholdsDlg::kMarginColumn)->text(),
              QString::number(24.5 - x.gates[3].movingBasis, 'f', 2));
    EXPECT_NE(t->item(3, CSuggestThresholdsDlg::kMarginColumn)->foreground().color(),
              t->item(3, CSuggestThresholdsDlg::kGateColumn)->foreground().color());
    int falseNow = 0;
    for (int i = 0; i < kRecords; ++i) falseNow += Db(MovingEnergy(3, i)) > 24.5;
    EXPECT_EQ(t->item(3, CSuggestThresholdsDlg::kFalseTriggersColumn)->text(), QStringLiteral("%1 \u2192 0").arg(falseNow));
    EXPECT_EQ(t->item(15, CSuggestThresholdsDlg::kGateColumn)->text(), QStringLiteral("15 (10.5)"));

    // The curves follow the gate chosen on the page, beside the current thresholds.
    EXPECT_DOUBLE_EQ(CurveOf(0), x.gates[0].trigger);
    EXPECT_DOUBLE_EQ(CurveOf(1), x.gates[0].motionless);
    page->findChild<QComboBox*>(QString::number(CDataProcessDlg::kGateList))->setCurrentIndex(3);
    Pump();
    EXPECT_DOUBLE_EQ(CurveOf(0), x.gates[3].trigger);
    EXPECT_DOUBLE_EQ(CurveOf(1), x.gates[3].motionless);
    page->SetupCharts();  // a new scale or language sets the charts up again
    EXPECT_DOUBLE_EQ(CurveOf(0), x.gates[3].trigger);

    // Saved: the suggested thresholds with the settings' other values, read back.
    const auto out = Home() / "suggested.xml";
    m_ui.QueueDialogAnswer(QString::fromStdString(out.string()));
    s->findChild<QAbstractButton*>(QStringLiteral("save"))->click();
    RadarOperatorConfig back;
    ASSERT_EQ(LoadParamFile(out.wstring().c_str(), back), ParamFileResult::Ok);
    EXPECT_EQ(back.ObjectDisappearDelayTime, 45u);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        EXPECT_DOUBLE_EQ(back.TriggerGateThreshold[g], x.gates[g].trigger) << g;
        EXPECT_DOUBLE_EQ(back.MotionlessHoldGateThreshold[g], x.gates[g].motionless) << g;
    }
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages().back().text.contains(QString::fromStdString(out.string())));
    // The page's settings are untouched: saving is not applying.
    EXPECT_DOUBLE_EQ(page->Config()->TriggerGateThreshold[3], 24.5);

    // Closed, the charts show the current thresholds alone again.
    s->close();
    EXPECT_TRUE(std::isnan(CurveOf(0)));
    EXPECT_TRUE(std::isnan(CurveOf(1)));
}

TEST_F(SuggestThresholdsPageTest, TheMarginAndTheStatisticChangeTheSuggestion)
{
    Load(room);
    CSuggestThresholdsDlg* s = OpenSuggestion();
    ASSERT_NE(s, nullptr);
    const double atMax = s->Suggestion()->gates[5].trigger;
    s->SetMargin(6.0);
    EXPECT_NEAR(s->Suggestion()->gates[5].trigger, atMax + 3.0, 0.011);
    EXPECT_DOUBLE_EQ(CurveOf(0), s->Suggestion()->gates[0].trigger);

    // The median (nearest rank) of the 50 values of gate 5, plus 6 dB: below the maximum's, and
    // some of the empty room's reports now trigger.
    s->SetQuantile(0.5);
    ASSERT_TRUE(s->Suggestion().has_value());
    const GateSuggestion& g5 = s->Suggestion()->gates[5];
    EXPECT_NEAR(g5.movingBasis, Db(MovingEnergy(5, 24)), 0.011);
    EXPECT_LT(g5.trigger, atMax + 3.0);
    EXPECT_TRUE(s->SummaryText().contains(Str(strid::kQuantile)));
}

TEST_F(SuggestThresholdsPageTest, ACancelledOrFailedSaveWritesNothingAndSaysWhy)
{
    Load(room);
    CSuggestThresholdsDlg* s = OpenSuggestion();
    ASSERT_NE(s, nullptr);
    QAbstractButton* save = s->findChild<QAbstractButton*>(QStringLiteral("save"));
    const size_t before = Messages().size();
    m_ui.QueueDialogAnswer(std::nullopt);
    save->click();
    EXPECT_EQ(Messages().size(), before);

    const auto bad = Home() / "no-such-folder" / "x.xml";
    m_ui.QueueDialogAnswer(QString::fromStdString(bad.string()));
    save->click();
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_EQ(Messages().back().text, Str(strid::kCannotWriteTheParameterFile).replace(QStringLiteral("%s"), QString::fromStdString(bad.string())));
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(SuggestThresholdsPageTest, ARecordingWithoutReportsGivesAMessageAndNoCurves)
{
    const auto junk = Home() / "junk.dat";
    WriteFileText(junk, "no frames in here at all");
    Load(junk.string());
    ASSERT_TRUE(SuggestButton()->isEnabled());
    SuggestButton()->click();
    Pump();
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back().text, Str(strid::kTheFileHoldsNoReports).replace(QStringLiteral("%s"), QString::fromStdString(junk.string())));
    EXPECT_TRUE(std::isnan(CurveOf(0)));
}

TEST_F(SuggestThresholdsPageTest, ARecordingWithTargetsIsNoEmptyRoomAndSavingAsksFirst)
{
    // 2 of 50 reports with a target is within the limit (4 %); 3 is not (6 %).
    const struct {
        int targets;
        bool warned;
    } cases[] = {{0, false}, {2, false}, {3, true}, {kRecords, true}};
    for (const auto& c : cases) {
        Load(Write(("room" + std::to_string(c.targets) + ".dat").c_str(), EmptyRoom(c.targets)));
        CSuggestThresholdsDlg* s = OpenSuggestion();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->Suggestion().has_value());
        EXPECT_EQ(s->Suggestion()->emptyHasTargets, c.warned) << c.targets;
        EXPECT_EQ(!s->WarningText().isEmpty(), c.warned) << c.targets;
        if (c.warned) {
            QString want = Str(strid::kNotAnEmptyRoomOf);
            for (const QString& a : {QString::number(c.targets), QString::number(kRecords),
                                     QString::number(100.0 * c.targets / kRecords, 'f', 1), QStringLiteral("5")})
                want.replace(want.indexOf(QStringLiteral("%s")), 2, a);
            want.replace(QStringLiteral("%%"), QStringLiteral("%"));
            EXPECT_EQ(s->WarningText(), want);
        }
        s->close();
    }

    // Saving the suggestion of a room with targets asks; no writes nothing, yes writes it.
    Load(Write("busy.dat", EmptyRoom(kRecords)));
    CSuggestThresholdsDlg* s = OpenSuggestion();
    ASSERT_NE(s, nullptr);
    const auto out = Home() / "busy.xml";
    QAbstractButton* save = s->findChild<QAbstractButton*>(QStringLiteral("save"));
    const size_t before = Messages().size();
    m_ui.QueueMessageAnswer(HX_IDNO);
    save->click();
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_TRUE(Messages().back().text.startsWith(s->WarningText())) << Messages().back().text.toStdString();
    EXPECT_TRUE(Messages().back().text.endsWith(Str(strid::kSaveTheSuggestedThresholdsAnyway)));
    EXPECT_FALSE(std::filesystem::exists(out));
    m_ui.QueueMessageAnswer(HX_IDYES);
    m_ui.QueueDialogAnswer(QString::fromStdString(out.string()));
    save->click();
    EXPECT_TRUE(std::filesystem::exists(out));
}
