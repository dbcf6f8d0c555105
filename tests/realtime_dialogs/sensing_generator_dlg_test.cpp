// Threshold generation dialog: layout and collapse, the coefficient edits, progress and result
// messages, the close rules, and whole runs against the simulated module.
#include "controls/digital_edit.h"
#include "controls/private_messages.h"
#include "realtime/sensing_generator_dlg.h"
#include "sim_device.h"
#include "controls/skin_button.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "controls/ui_seam.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Tests the generation dialog at three levels: its layout and edits after Open, its reaction to
// progress and result messages sent by hand, and complete runs with a simulated module. The
// complete runs share StartAndWait, which presses Start, tries to close too early, waits for the
// result, closes, and returns what it saw as a record. Expected texts are read from the string
// table in the current language. Controls are reached by their numeric ids, as in the dialog's own
// layout.
QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

class GeneratorDlgTest : public ::testing::Test {
protected:
    void SetUp() override { SetProcessPreferredUILanguages({"en-US"}); }
    void TearDown() override { SetProcessPreferredUILanguages({"en-US"}); }
};

// Gives null if the item is missing or of another class, so a wrong id shows up as a crash or a
// failed ASSERT rather than a silent pass.
QProgressBar* Bar(const CSensingGeneratorDlg& d) { return qobject_cast<QProgressBar*>(d.Item(CSensingGeneratorDlg::kProgressBar)); }
QPushButton* Button(const CSensingGeneratorDlg& d, int id) { return qobject_cast<QPushButton*>(d.Item(id)); }

TEST_F(GeneratorDlgTest, OpensCollapsedWithTheCoefficientsAndTheirLimits)
{
    CSensingGeneratorDlg d;
    // The members are set before Open, which writes them into the edits in their shortest form:
    // 2.0 appears as 2 and 3.25 in full.
    d.m_movingCoefficient = 2.0;
    d.m_motionlessCoefficient = 3.25;
    d.Open();
    auto* moving = qobject_cast<CDigitalEdit*>(d.Item(CSensingGeneratorDlg::kMovingEdit));
    auto* still = qobject_cast<CDigitalEdit*>(d.Item(CSensingGeneratorDlg::kMotionlessEdit));
    // ASSERT, because both pointers are used from here on.
    ASSERT_TRUE(moving && still);
    EXPECT_EQ(moving->text(), "2");
    EXPECT_EQ(still->text(), "3.25");
    for (CDigitalEdit* e : {moving, still}) {
        EXPECT_EQ(e->ValueType(), EDIT_VALUE_DOUBLE);
        // One lower and one upper limit per edit; the values themselves are exercised by the
        // typing test below.
        ASSERT_EQ(e->MustMin().size(), 1u);
        ASSERT_EQ(e->MustMax().size(), 1u);
    }
    EXPECT_EQ(d.windowTitle(), "Threshold Generation");
    EXPECT_EQ(d.StateText(), "State information.");
    EXPECT_EQ(Bar(d)->minimum(), 0);
    EXPECT_EQ(Bar(d)->maximum(), 100);
    EXPECT_TRUE(Button(d, CSensingGeneratorDlg::kStartButton)->isVisibleTo(&d));
    // Start and Close take turns: Close stays hidden until there is a result.
    EXPECT_FALSE(Button(d, CSensingGeneratorDlg::kCloseButton)->isVisibleTo(&d));

    // Collapsed: the rows hidden, the state text from the toggle's top down to its own bottom.
    QWidget* toggle = d.Item(CSensingGeneratorDlg::kToggleButton);
    // Pixels are twice the dialog units here: 4, 81, 229 and 135 become 8, 162, 458 and 270.
    const QRect expanded(8, 162, 458, 270);  // 4,81 229x135 in dialog units
    EXPECT_FALSE(d.Expanded());
    for (int id : {3501, 3502, 1228, 1229, 1230, 1231}) EXPECT_FALSE(d.Item(id)->isVisibleTo(&d)) << id;
    // Only the top edge moves. The bottom right corner stays that of the expanded rectangle, which
    // is 465, 431 as QRect counts its last pixel inside.
    EXPECT_EQ(d.Item(CSensingGeneratorDlg::kStateText)->geometry(), QRect(QPoint(8, toggle->geometry().top()), expanded.bottomRight()));
    EXPECT_FALSE(qobject_cast<CASkinButton*>(toggle)->GetCheck());

    // Two clicks, out and back, to show that the button's check mark follows the expanded state in
    // both directions.
    qobject_cast<CASkinButton*>(toggle)->click();
    EXPECT_TRUE(d.Expanded());
    for (int id : {3501, 3502, 1228, 1229, 1230, 1231}) EXPECT_TRUE(d.Item(id)->isVisibleTo(&d)) << id;
    EXPECT_EQ(d.Item(CSensingGeneratorDlg::kStateText)->geometry(), expanded);
    EXPECT_TRUE(qobject_cast<CASkinButton*>(toggle)->GetCheck());
    qobject_cast<CASkinButton*>(toggle)->click();
    EXPECT_FALSE(d.Expanded());
    EXPECT_FALSE(qobject_cast<CASkinButton*>(toggle)->GetCheck());
}

TEST_F(GeneratorDlgTest, CoefficientEditsHoldTheirLimits)
{
    CSensingGeneratorDlg d;
    d.Open();
    auto* moving = qobject_cast<CDigitalEdit*>(d.Item(CSensingGeneratorDlg::kMovingEdit));
    // 25 is cut to the upper limit and shown as 20.0, and 0.5 is raised to 1.0. Text that is left
    // alone keeps its typed form, so 1 does not turn into 1.0, and 20.05 stays as typed.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"25", "20.0"}, {"0.5", "1.0"}, {"3.5", "3.5"}, {"20.05", "20.05"}, {"1", "1"}};
    for (const Case& c : cases) {
        moving->clear();
        // Typed character by character to pass through the edit's own input handling; the limits
        // are applied when the focus is lost.
        for (QChar ch : QString(c.typed)) moving->TypeChar(ch.unicode());
        moving->HandleFocusLoss();
        EXPECT_EQ(moving->text(), c.shown) << c.typed;
    }
}

TEST_F(GeneratorDlgTest, ProgressMessagesMoveTheBarAndTheText)
{
    CSensingGeneratorDlg d;
    d.Open();
    for (int p : {0, 37, 100}) {
        SendWindowMessage(&d, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(p), 0);
        EXPECT_EQ(Bar(d)->value(), p);
        // The number is padded to three places, so 37 gets one extra space in front and 100 none,
        // which keeps the text from shifting during a run.
        EXPECT_EQ(d.StateText(), QString::asprintf("Generate progress: %3d%%", p));
    }
}

TEST_F(GeneratorDlgTest, ResultMessageWithoutSuccessShowsTheFailureAndSwapsStartForClose)
{
    // Status 0 and the timeout share the failure text, while 4 has a text of its own.
    struct Case {
        uint16_t status;
        int textId;
    } cases[] = {{0, 10352}, {4, 10353}, {RADAR_STATUS_TIMEOUT, 10352}};
    for (const Case& c : cases) {
        CSensingGeneratorDlg d;
        d.Open();
        // The result is sent without any run before it, so the dialog must handle it without a
        // device or a worker.
        SendWindowMessage(&d, HX_WM_PRIVATE_1281, c.status, 0);
        ASSERT_EQ(d.StateLines().size(), 1u);
        EXPECT_EQ(d.StateLines()[0].text, LoadStringUtf8(c.textId));
        EXPECT_FALSE(Button(d, CSensingGeneratorDlg::kStartButton)->isVisibleTo(&d));
        EXPECT_TRUE(Button(d, CSensingGeneratorDlg::kCloseButton)->isVisibleTo(&d));
        QSignalSpy finished(&d, &QDialog::finished);
        Button(d, CSensingGeneratorDlg::kCloseButton)->click();
        ASSERT_EQ(finished.count(), 1);
        // Closing after a failure counts as a cancel, which tells the caller that there are no new
        // thresholds to read.
        EXPECT_EQ(finished.at(0).at(0).toInt(), HX_IDCANCEL);
    }
}

TEST_F(GeneratorDlgTest, EscapeDoesNothing)
{
    CSensingGeneratorDlg d;
    d.Open();
    QSignalSpy finished(&d, &QDialog::finished);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the checks need no pumping. A plain QDialog
    // would be rejected by Escape.
    QCoreApplication::sendEvent(&d, &esc);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(d.isVisible());
}

// The run takes 1200 ms of generation time: short for a test, but long enough for a close attempt
// while it is going on.
hxsim::SimOptions QuickGeneration()
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 1200;
    return o;
}

// Start through the button, wait for the result, return what Close gives.
struct GenerationRun {
    // Stays -1 unless the dialog finished exactly once.
    int closedWith = -1;
    bool refusedCloseWhileRunning = false;
    std::vector<SensingTextLine> lines;
    std::vector<uint16_t> commands;
};

GenerationRun StartAndWait(SimDevice& sim, double moving = 2.0, double still = 2.0)
{
    GenerationRun r;
    CSensingGeneratorDlg d;
    d.m_device = sim.Device();
    d.Open();
    qobject_cast<QLineEdit*>(d.Item(CSensingGeneratorDlg::kMovingEdit))->setText(QString::number(moving));
    qobject_cast<QLineEdit*>(d.Item(CSensingGeneratorDlg::kMotionlessEdit))->setText(QString::number(still));
    sim.With([](hxsim::ModuleSimulator& m) { m.ClearReceivedCommands(); });
    Button(d, CSensingGeneratorDlg::kStartButton)->click();
    EXPECT_EQ(d.StateText(), Text(strid::kThresholdGenerationInProgress));
    EXPECT_FALSE(Button(d, CSensingGeneratorDlg::kStartButton)->isEnabled());
    EXPECT_FALSE(d.Item(CSensingGeneratorDlg::kMovingEdit)->isEnabled());
    QSignalSpy finished(&d, &QDialog::finished);
    d.close();  // the close box while running
    r.refusedCloseWhileRunning = d.isVisible() && finished.count() == 0;
    EXPECT_TRUE(PumpUntil([&] { return !d.IsRunning() && !d.StateLines().empty(); }));
    r.lines = d.StateLines();
    EXPECT_TRUE(d.Item(CSensingGeneratorDlg::kMovingEdit)->isEnabled());
    Button(d, CSensingGeneratorDlg::kCloseButton)->click();
    if (finished.count() == 1) r.closedWith = finished.at(0).at(0).toInt();
    sim.With([&](hxsim::ModuleSimulator& m) {
        for (const auto& c : m.ReceivedCommands()) r.commands.push_back(c.code);
        EXPECT_FALSE(m.InCommandMode());
    });
    return r;
}

TEST_F(GeneratorDlgTest, WholeRunWithDisturbedGates)
{
    hxsim::SimOptions o = QuickGeneration();
    // Bits 0 and 2 are set, which marks the first and third gates as disturbed.
    o.generationExtraMask = 0x0005;
    SimDevice sim(o);
    ASSERT_TRUE(sim.Open());
    const GenerationRun r = StartAndWait(sim, 2.0, 3.5);
    EXPECT_TRUE(r.refusedCloseWhileRunning);
    EXPECT_EQ(r.closedWith, HX_IDOK);
    ASSERT_EQ(r.lines.size(), 2u);
    // With a second line listing the gates, the first line uses 12 points instead of the 16 it
    // gets when it stands alone.
    EXPECT_EQ(r.lines[0].points, 12);
    // Gates are named by distance in steps of 0.7 meters: bit 0 gives 0.0 and bit 2 gives 2 x 0.7
    // = 1.4.
    EXPECT_NE(r.lines[1].text.find("0.0,1.4 meters"), std::string::npos) << r.lines[1].text;
    sim.With([](hxsim::ModuleSimulator& m) {
        for (const auto& c : m.ReceivedCommands()) {
            if (c.code != 0x0009) continue;
            // Three 16-bit words, low byte first, holding coefficients times ten: 2.0 becomes 20,
            // 0 and 3.5 becomes 35, 0.
            EXPECT_EQ(c.payload, (std::vector<uint8_t>{20, 0, 20, 0, 35, 0}));
        }
    });
    ASSERT_FALSE(r.commands.empty());
    // Checked from the end, because the number of commands before these two depends on how often
    // progress was asked for.
    EXPECT_EQ(r.commands.back(), 0x00FE);
    EXPECT_EQ(r.commands[r.commands.size() - 2], 0x0014);
}

TEST_F(GeneratorDlgTest, OutcomesAgainstAMisbehavingModule)
{
    // Each case prepares the module, then names the text of the first state line and the code that
    // Close must return. Only the clean room ends with OK.
    struct Case {
        const char* name;
        std::function<void(hxsim::ModuleSimulator&)> setup;
        int textId;
        int closedWith;
    } cases[] = {
        {"clean room", [](hxsim::ModuleSimulator&) {}, 10350, HX_IDOK},
        {"start refused", [](hxsim::ModuleSimulator& m) { m.Faults().procedures.refuseGeneration = true; }, 10352,
         HX_IDCANCEL},
        {"supply interference", [](hxsim::ModuleSimulator& m) { m.SetParam(0x0005, 2 | (150u << 16)); }, 10353,
         HX_IDCANCEL},
        {"module goes quiet at 40 %",
         [](hxsim::ModuleSimulator& m) { m.Faults().procedures.generationSilentAtPercent = 40; }, 10352, HX_IDCANCEL},
    };
    for (const Case& c : cases) {
        SimDevice sim(QuickGeneration());
        ASSERT_TRUE(sim.Open());
        // Applied after Open and before Start, so the fault hits the generation and not the
        // opening. In the supply case the parameter is packed as 2 in the low half and 150 in the
        // high half: 150 x 65536 + 2 = 9830402.
        sim.With(c.setup);
        const GenerationRun r = StartAndWait(sim);
        // Also guards the read of element 0 below.
        ASSERT_FALSE(r.lines.empty()) << c.name;
        EXPECT_EQ(r.lines[0].text, LoadStringUtf8(c.textId)) << c.name;
        EXPECT_EQ(r.closedWith, c.closedWith) << c.name;
        // The line count and font size are checked for the success case, where mask 0 leaves no
        // gates to list.
        if (c.textId == 10350) {
            EXPECT_EQ(r.lines.size(), 1u) << "mask 0: the success line alone";
            EXPECT_EQ(r.lines[0].points, 16) << "mask 0: the larger font";
        }
    }
}

TEST_F(GeneratorDlgTest, ChineseTexts)
{
    // Set before the dialog is made; TearDown puts English back.
    SetProcessPreferredUILanguages({"zh-CN"});
    CSensingGeneratorDlg d;
    d.Open();
    EXPECT_EQ(d.windowTitle(), "门限生成");
    EXPECT_EQ(Button(d, CSensingGeneratorDlg::kStartButton)->text(), "开始");
    // The two spaces in the expected text are the fixed one plus the padding of 37 to three
    // places.
    SendWindowMessage(&d, HX_WM_PRIVATE_1280, 37, 0);
    EXPECT_EQ(d.StateText(), "生成进度:  37%");
}

}  // namespace
