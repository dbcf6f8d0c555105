// The realtime page's "Show Suggestion...": a saved parameter file as a third curve over the
// moving and motionless energy charts, kept while the stream runs and the charts are set up
// again, hidden on the second click; a file that is no parameter file is refused by name.
#include "realtime_page_fixture.h"
#include "params/core/param_file.h"
#include "realtime/saved_suggestion_curve.h"
#include "resources/string_table.h"

using namespace realtime_page_test;

namespace {

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

std::vector<double> Curve(CWaveWnd* w, int wave)
{
    std::vector<double> v;
    if (wave >= w->m_waveCount) return v;
    CWaveBuffer& b = w->WaveBuffer(wave);
    const int64_t n = b.GetHistoryLength();
    for (int64_t i = std::max<int64_t>(0, n - RADAR_GATE_COUNT); i < n; ++i) {
        double x = 0;
        if (b.GetHistorySample(i, &x)) v.push_back(x);
    }
    return v;
}

class SavedSuggestionTest : public RealtimePageTest {
protected:
    QPushButton* Button() { return Page().findChild<QPushButton*>(QStringLiteral("3007")); }
    void Choose(const fs::path& path)
    {
        m_ui.QueueDialogAnswer(QString::fromStdString(path.string()));
        Button()->click();
    }
    // A suggestion unlike the page's thresholds (30 dB every gate).
    fs::path WriteSuggestion()
    {
        RadarOperatorConfig c;
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            c.TriggerGateThreshold[g] = 40 + g;
            c.MotionlessHoldGateThreshold[g] = 50 - g;
            trigger.push_back(40 + g);
            motionless.push_back(50 - g);
        }
        fs::path p = m_home / "suggested.xml";
        EXPECT_EQ(SaveParamFile(p.wstring().c_str(), c), ParamFileResult::Ok);
        return p;
    }
    CWaveWnd* Moving() { return Page().Chart(CObjectInfoDlg::kMovingChart); }
    CWaveWnd* Motionless() { return Page().Chart(CObjectInfoDlg::kMotionlessChart); }

    std::vector<double> trigger, motionless;
};

}  // namespace

TEST_F(SavedSuggestionTest, ASavedSuggestionIsAThirdCurveThroughTheStreamUntilHidden)
{
    Connect();
    const fs::path file = WriteSuggestion();
    Page().ApplyRecord();  // as after a connect: the page's thresholds from the record
    ASSERT_NE(Button(), nullptr);
    EXPECT_EQ(Button()->text(), Str(strid::kShowSuggestion));
    EXPECT_EQ(Moving()->m_waveCount, 2);

    Choose(file);
    EXPECT_EQ(Button()->text(), Str(strid::kHideSuggestion));
    EXPECT_EQ(Curve(Moving(), 2), trigger);
    EXPECT_EQ(Curve(Motionless(), 2), motionless);
    EXPECT_EQ(Curve(Moving(), 1), std::vector<double>(RADAR_GATE_COUNT, 30.0)) << "the module's thresholds stay";

    // The stream's start puts the thresholds back; a resize sets the charts up again.
    Page().StartRealtime();
    ASSERT_TRUE(PumpUntil([&] { return Page().RecordsDecoded() >= 3; }));
    EXPECT_EQ(Curve(Moving(), 2), trigger);
    Page().SetupCharts();
    EXPECT_EQ(Curve(Moving(), 2), trigger);
    EXPECT_EQ(Curve(Motionless(), 2), motionless);
    Page().StopRealtime();

    Button()->click();
    EXPECT_EQ(Button()->text(), Str(strid::kShowSuggestion));
    EXPECT_EQ(Moving()->m_waveCount, 2);
    EXPECT_EQ(Motionless()->m_waveCount, 2);
    EXPECT_TRUE(m_ui.CallsOf(CScriptedUiServices::CallKind::Message).empty());
}

TEST_F(SavedSuggestionTest, AFileThatIsNoParameterFileIsRefusedByNameAndACancelShowsNothing)
{
    const fs::path bad = m_home / "notes.xml";
    std::ofstream(bad) << "<Notes/>";
    Choose(bad);
    const auto messages = m_ui.CallsOf(CScriptedUiServices::CallKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Str(strid::kCannotLoadTheParameterFile).replace(QStringLiteral("%s"), QString::fromStdString(bad.string())));
    EXPECT_FALSE(SavedSuggestionOf(Page())->IsShown());
    EXPECT_EQ(Moving()->m_waveCount, 2);

    m_ui.QueueDialogAnswer(std::nullopt);
    Button()->click();
    EXPECT_FALSE(SavedSuggestionOf(Page())->IsShown());
    EXPECT_EQ(Button()->text(), Str(strid::kShowSuggestion));
}
