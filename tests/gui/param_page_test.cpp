// The parameter page: settings element, edits and their validation, device read and write,
// parameter files through the file dialogs of the UI seam.
#include "gui_test_support.h"

#include "device/appdata/app_settings.h"
#include "controls/digital_edit.h"
#include "params/core/param_fields.h"
#include "params/ui/param_compare_wnd.h"
#include "params/ui/param_setting_dlg.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

using Page = CParamSettingDlg;

namespace {

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

std::optional<BalloonEntry> FindBalloon(CXEdit* edit, int id)
{
    if (!edit->Balloon()) return std::nullopt;
    for (const BalloonEntry& e : edit->Balloon()->Entries())
        if (e.id == id && e.remainingMs > 0) return e;
    return std::nullopt;
}

bool HasBalloon(CXEdit* edit, int id) { return FindBalloon(edit, id).has_value(); }

bool Marked(QWidget* edit) { return edit->palette().color(QPalette::Base) == CParamCompareWnd::DiffersColor(); }

}  // namespace

class ParamPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_device = QMX_Interface_RadarDevice_Serial_Create();
    }
    void TearDown() override
    {
        m_page.reset();
        m_parent.reset();
        QMX_Interface_RadarDevice_Serial_Destroy(m_device);
        ShellTest::TearDown();
    }
    Page& MakePage()
    {
        m_parent = std::make_unique<QWidget>();
        m_page = std::make_unique<Page>();
        m_page->SetDevice(m_device, &m_config);
        EXPECT_TRUE(m_page->Create(m_parent.get()));
        m_page->show();
        return *m_page;
    }
    void Open()
    {
        ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 150));
        ClearCommands();
    }
    void Press(int button) { qobject_cast<QPushButton*>(m_page->Edit(button) ? nullptr : DlgButton(button))->click(); }
    QWidget* DlgButton(int id) const { return m_page->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly); }

    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig m_config;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<Page> m_page;
};

TEST_F(ParamPageTest, SettingsElementIsReadAtCreationAndWrittenAtDestruction)
{
    WriteSettingsFile(R"(<?xml version="1.0"?>
<AppConfig><paramsetting detectrangemax="7.5" TriggerGate3Threshold="45.5" HoldGate2Threshold="12.25" ObjectDisappearDelayTime="abc"/></AppConfig>
)");
    LoadSettings();
    Page& page = MakePage();
    EXPECT_EQ(page.Edit(Page::kRangeEdit)->text(), QStringLiteral("7.5"));
    EXPECT_EQ(page.Edit(Page::kTriggerFirst + 3)->text(), QStringLiteral("45.5"));
    EXPECT_EQ(page.Edit(Page::kDelayEdit)->text(), QStringLiteral("20")) << "unconvertible text leaves the default";
    // The hold row travels with the record but stays hidden.
    EXPECT_EQ(page.Edit(Page::kHoldFirst + 2)->text(), QStringLiteral("12.25"));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        EXPECT_TRUE(page.Edit(Page::kHoldFirst + g)->isHidden());
        EXPECT_FALSE(page.Edit(Page::kTriggerFirst + g)->isHidden());
        EXPECT_FALSE(page.Edit(Page::kMotionlessFirst + g)->isHidden());
    }
    EXPECT_EQ(page.Edit(Page::kMotionlessFirst)->text(), QStringLiteral("30"));

    TypeAndLeave(page.Edit(Page::kMotionlessFirst + 15), QStringLiteral("41.25"));
    page.DestroyPage();
    const XMLNode ps = AppConfig().FindChild("ParamSetting");
    EXPECT_STREQ(ps.GetAttribute("MotionlessHoldGate15Threshold"), "41.25");
    EXPECT_STREQ(ps.GetAttribute("DetectRangeMax"), "7.5");
    EXPECT_STREQ(ps.GetAttribute("HoldGate2Threshold"), "12.25");
}

TEST_F(ParamPageTest, EditsStoreTheirValueWhenLeftAndRespectTheirLimits)
{
    Page& page = MakePage();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        double RadarOperatorConfig::*scalar;
        double* gate;
        double expected;
    } cases[] = {
        {Page::kRangeEdit, "15", "12", &RadarOperatorConfig::DetectRangeMax, nullptr, 12.0},
        {Page::kRangeEdit, "3.5", "3.5", &RadarOperatorConfig::DetectRangeMax, nullptr, 3.5},
        {Page::kTriggerFirst + 5, "40.5", "40.5", nullptr, &m_config.TriggerGateThreshold[5], 40.5},
        {Page::kTriggerFirst + 6, "100", "96.32", nullptr, &m_config.TriggerGateThreshold[6], 96.32},
        {Page::kMotionlessFirst + 4, "3", "3", nullptr, &m_config.MotionlessHoldGateThreshold[4], 3.0},
        {Page::kHoldFirst + 9, "22.75", "22.75", nullptr, &m_config.HoldGateThreshold[9], 22.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        TypeAndLeave(page.Edit(c.id), QString::fromLatin1(c.typed));
        EXPECT_EQ(page.Edit(c.id)->text(), QString::fromLatin1(c.shown));
        const double value = c.scalar ? m_config.*(c.scalar) : *c.gate;
        EXPECT_DOUBLE_EQ(value, c.expected);
    }
    EXPECT_TRUE(HasBalloon(page.Edit(Page::kRangeEdit), EDIT_BALLOON_MAX));

    // Typing without leaving the field changes nothing yet.
    CDigitalEdit* e = page.Edit(Page::kTriggerFirst);
    e->clear();
    for (QChar ch : QStringLiteral("55")) e->TypeChar(ch.unicode());
    EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[0], 30.0);
}

TEST_F(ParamPageTest, AbsenceDelayValidation)
{
    Page& page = MakePage();
    CDigitalEdit* delay = page.Edit(Page::kDelayEdit);
    struct Case {
        const char* typed;
        const char* shown;
        uint32_t stored;
        bool error, warning, beyondRange;
    } cases[] = {
        {"3", "5", 5, true, false, false},     {"0", "5", 5, true, false, false},
        {"12", "12", 12, false, true, false},  {"5", "5", 5, false, true, false},
        {"19", "19", 19, false, true, false},  {"25", "25", 25, false, false, false},
        {"20", "20", 20, false, false, false}, {"4294967295", "4294967295", 4294967295u, false, false, false},
        // Beyond 32 bits: corrected to the largest value, never stored as its low bits.
        {"4294967296", "4294967295", 4294967295u, false, false, true},
        {"99999999999", "4294967295", 4294967295u, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAndLeave(delay, QString::fromLatin1(c.typed));
        EXPECT_EQ(delay->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(m_config.ObjectDisappearDelayTime, c.stored);
        const std::optional<BalloonEntry> error = FindBalloon(delay, Page::kDelayErrorBalloon);
        const std::optional<BalloonEntry> warning = FindBalloon(delay, Page::kDelayWarningBalloon);
        EXPECT_EQ(error.has_value(), c.error);
        EXPECT_EQ(warning.has_value(), c.warning);
        if (error) {
            EXPECT_EQ(error->kind, static_cast<int>(CXEdit::kIconError));
        }
        if (warning) {
            EXPECT_EQ(warning->kind, static_cast<int>(CXEdit::kIconWarning));
        }
        EXPECT_EQ(HasBalloon(delay, EDIT_BALLOON_MAX), c.beyondRange);
        if (c.beyondRange) delay->HideBalloon(EDIT_BALLOON_MAX);
        page.ShowRecord();
        EXPECT_EQ(delay->text(), QString::fromLatin1(c.shown)) << "shown back as stored";
    }
    // The error balloon carries the string-table text, line breaks included.
    TypeAndLeave(delay, QStringLiteral("1"));
    for (const BalloonEntry& b : delay->Balloon()->Entries())
        if (b.id == Page::kDelayErrorBalloon) {
            EXPECT_EQ(b.text, Str(10154).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
}

TEST_F(ParamPageTest, ReadAndWriteButtonsReportEachResult)
{
    struct Case {
        const char* name;
        bool open;
        int fault;  // 0 none, 1 third read chunk refused, 2 no acknowledgements
        int button;
        int messageId;
        int captionId;
        uint32_t icon;
    } cases[] = {
        // First: the simulator counts refused chunks from its start.
        {"third read chunk refused", true, 1, Page::kReadButton, 10151, HX_CAPTION_ERROR, HX_MB_ICONERROR},
        {"read", true, 0, Page::kReadButton, 10150, HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION},
        {"read, not connected", false, 0, Page::kReadButton, 10103, HX_CAPTION_ERROR, HX_MB_ICONERROR},
        {"write", true, 0, Page::kWriteButton, 10152, HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION},
        {"write, not connected", false, 0, Page::kWriteButton, 10103, HX_CAPTION_ERROR, HX_MB_ICONERROR},
        {"write unanswered", true, 2, Page::kWriteButton, 10153, HX_CAPTION_ERROR, HX_MB_ICONERROR},
    };
    Page& page = MakePage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.ClearCalls();
        QMX_Interface_RadarDevice_Serial_Close(m_device);
        m_config = RadarOperatorConfig{};
        page.ShowRecord();
        WithSim([&](hxsim::ModuleSimulator& sim) {
            sim.SetParam(PARAM_DETECT_RANGE_MAX, 45);
            sim.SetParam(PARAM_HOLD_GATE_THRESHOLD + 7, 10);
            sim.Faults().failReadChunk = c.fault == 1 ? 2 : -1;
            sim.Faults().noAcks = false;
        });
        if (c.open) Open();
        if (c.fault == 2) WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
        qobject_cast<QPushButton*>(DlgButton(c.button))->click();

        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, Str(c.messageId));
        EXPECT_EQ(messages[0].captionId, c.captionId);
        EXPECT_EQ(messages[0].style, c.icon);
        const bool readOk = c.button == Page::kReadButton && c.messageId == 10150;
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, readOk ? 4.5 : 10.5);
        EXPECT_EQ(page.Edit(Page::kRangeEdit)->text(), readOk ? QStringLiteral("4.5") : QStringLiteral("10.5"));
        EXPECT_EQ(page.Edit(Page::kHoldFirst + 7)->text(), readOk ? QStringLiteral("10") : QStringLiteral("30"));
        if (c.open) {
            const std::vector<uint16_t> codes = CommandCodes();
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
            EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE) << "command mode is left whatever the result";
        }
        if (c.messageId == 10152) {
            WithSim([](hxsim::ModuleSimulator& sim) {
                EXPECT_EQ(sim.GetParam(PARAM_DETECT_RANGE_MAX), 105u);
                EXPECT_EQ(sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 7), 1000u) << "30 dB, hidden row included";
            });
        }
    }
}

TEST_F(ParamPageTest, WriteTakesTheFieldStillBeingTyped)
{
    Page& page = MakePage();
    Open();
    m_parent->show();
    m_parent->activateWindow();
    QApplication::setActiveWindow(m_parent.get());
    CDigitalEdit* e = page.Edit(Page::kTriggerFirst);
    e->setFocus();
    Pump();
    if (QApplication::focusWidget() != e) GTEST_SKIP() << "no keyboard focus on this platform";
    e->clear();
    for (QChar ch : QStringLiteral("50")) e->TypeChar(ch.unicode());
    qobject_cast<QPushButton*>(DlgButton(Page::kWriteButton))->click();
    EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[0], 50.0);
    WithSim([](hxsim::ModuleSimulator& sim) { EXPECT_EQ(sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD), 100000u); });
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(10152));
}

TEST_F(ParamPageTest, LoadShowsTheFileAsItIsAndReportsFilesItCannotUse)
{
    const auto dir = Home() / "files";
    std::filesystem::create_directories(dir);
    WriteFileText(dir / "site1.xml", R"(<?xml version="1.0"?><RadarParam detectrangemax="3.5" TriggerGate0Threshold="120" HoldGate15Threshold="-4"/>)");
    WriteFileText(dir / "notxml.xml", "this is not XML <<<");
    WriteFileText(dir / "other.xml", R"(<?xml version="1.0"?><Something DetectRangeMax="1.0"/>)");
    struct Case {
        const char* file;  // null: cancelled
        bool expectError;
        double range;
        const char* gate0Shown;
    } cases[] = {
        {nullptr, false, 10.5, "30"},
        {"notxml.xml", true, 10.5, "30"},
        {"other.xml", true, 10.5, "30"},
        {"missing.xml", true, 10.5, "30"},
        {"site1.xml", false, 3.5, "120"},
    };
    Page& page = MakePage();
    // The program folder until a file was chosen, then the folder last used.
    QString expectedDir = QString::fromStdString(Home().string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "cancel");
        m_ui.ClearCalls();
        if (c.file) m_ui.QueueDialogAnswer(QString::fromStdString((dir / c.file).string()));
        else m_ui.QueueDialogAnswer(std::nullopt);
        qobject_cast<QPushButton*>(DlgButton(Page::kLoadButton))->click();

        const auto dialogs = m_ui.CallsOf(CScriptedUiServices::CallKind::OpenFile);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].file.filter, QStringLiteral("Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||"));
        EXPECT_TRUE(dialogs[0].file.fileMustExist);
        EXPECT_EQ(dialogs[0].file.initialDir, expectedDir);
        if (c.file) expectedDir = QString::fromStdString(dir.string());
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), c.expectError ? 1u : 0u);
        if (c.expectError) {
            EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
            EXPECT_TRUE(messages[0].text.contains(QString::fromLatin1(c.file)));
        }
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, c.range);
        EXPECT_EQ(page.Edit(Page::kTriggerFirst)->text(), QString::fromLatin1(c.gate0Shown));
        const char* stored = AppConfig().GetAttribute("RadarConfigFile");
        if (c.file) {
            EXPECT_STREQ(stored, c.file);
        }
    }
    // Out-of-range values are shown as they are, without a limit check.
    EXPECT_EQ(page.Edit(Page::kHoldFirst + 15)->text(), QStringLiteral("-4"));
    EXPECT_FALSE(HasBalloon(page.Edit(Page::kTriggerFirst), EDIT_BALLOON_MAX));
    // The next dialog starts at the last file's name in its folder; the save dialog too.
    m_ui.ClearCalls();
    qobject_cast<QPushButton*>(DlgButton(Page::kLoadButton))->click();
    qobject_cast<QPushButton*>(DlgButton(Page::kSaveButton))->click();
    for (const auto& call : m_ui.Calls()) {
        if (call.kind != CScriptedUiServices::CallKind::OpenFile && call.kind != CScriptedUiServices::CallKind::SaveFile) continue;
        EXPECT_EQ(call.file.initialName, QStringLiteral("site1.xml"));
        EXPECT_EQ(call.file.initialDir, QString::fromStdString(dir.string()));
    }
    EXPECT_EQ(m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile).size(), 1u);
}

TEST_F(ParamPageTest, SaveWritesTheRecordAndKeepsTheFilesOtherContent)
{
    Page& page = MakePage();
    TypeAndLeave(page.Edit(Page::kMotionlessFirst + 2), QStringLiteral("33.5"));
    WriteFileText(Home() / "keep.xml", R"(<?xml version="1.0"?><Root><Other a="1"/><RadarParam DetectRangeMax="1.0" Extra="x"/></Root>)");
    WriteFileText(Home() / "top.xml", R"(<?xml version="1.0"?><Other a="1"/>)");
    struct Case {
        std::string path;
        bool expectError;
        const char* startName;  // the dialog's start name: the last file's, else the default
    } cases[] = {
        {(Home() / "new.xml").string(), false, "RadarParamConfig.xml"},
        {(Home() / "top.xml").string(), false, "new.xml"},
        {(Home() / "no-such-dir" / "x.xml").string(), true, "top.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_ui.ClearCalls();
        m_ui.QueueDialogAnswer(QString::fromStdString(c.path));
        qobject_cast<QPushButton*>(DlgButton(Page::kSaveButton))->click();
        const auto dialogs = m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_TRUE(dialogs[0].file.overwritePrompt);
        EXPECT_EQ(dialogs[0].file.defaultExt, QStringLiteral("xml"));
        EXPECT_EQ(dialogs[0].file.filter, QStringLiteral("Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||"));
        EXPECT_EQ(dialogs[0].file.initialName, QString::fromLatin1(c.startName));
        EXPECT_EQ(dialogs[0].file.initialDir, QString::fromStdString(Home().string()));
        ASSERT_EQ(Messages().size(), c.expectError ? 1u : 0u);
        if (c.expectError) continue;
        const std::string text = ReadFileText(c.path);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u);
        EXPECT_NE(text.find(R"(DetectRangeMax="10.5")"), std::string::npos);
        EXPECT_NE(text.find(R"(MotionlessHoldGate2Threshold="33.50")"), std::string::npos);
        EXPECT_NE(text.find(R"(HoldGate15Threshold="30.00")"), std::string::npos);
        if (c.path.find("top.xml") != std::string::npos) {
            EXPECT_NE(text.find("<Other a=\"1\""), std::string::npos);
        }
    }
    EXPECT_STREQ(AppConfig().GetAttribute("RadarConfigFile"), "x.xml");

    // Saving over a file with other content keeps it.
    m_ui.ClearCalls();
    m_ui.QueueDialogAnswer(QString::fromStdString((Home() / "keep.xml").string()));
    qobject_cast<QPushButton*>(DlgButton(Page::kSaveButton))->click();
    const std::string kept = ReadFileText(Home() / "keep.xml");
    EXPECT_NE(kept.find("<Other a=\"1\""), std::string::npos);
    EXPECT_NE(kept.find(R"(Extra="x")"), std::string::npos);
    EXPECT_NE(kept.find(R"(DetectRangeMax="10.5")"), std::string::npos);
    EXPECT_STREQ(AppConfig().GetAttribute("RadarConfigFile"), "keep.xml");
}

// Marks against the module's last read, the comparison, the question before a read drops the
// page's values, Revert, Set's read-back and the shortcuts.
class ParamPageCompareTest : public ParamPageTest {
protected:
    // The module holds 4.5 m and 40 dB at trigger gate 3; the page has read it.
    Page& ReadPage()
    {
        WithSim([](hxsim::ModuleSimulator& sim) {
            sim.SetParam(PARAM_DETECT_RANGE_MAX, 45);
            sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3, 10000);
        });
        Page& page = MakePage();
        Open();
        Press(Page::kReadButton);
        m_ui.ClearCalls();
        ClearCommands();
        return page;
    }
    void Press(int button) { qobject_cast<QPushButton*>(DlgButton(button))->click(); }
    QString MarkLine() const { return m_page->findChild<QLabel*>(QString::number(Page::kMarkLabel))->text(); }
    std::vector<std::string> MarkedEdits() const
    {
        std::vector<std::string> names;
        const auto& fields = ParamFields();
        for (size_t i = 0; i < fields.size(); ++i) {
            const int id = i == 0 ? Page::kRangeEdit : i == 1 ? Page::kDelayEdit : i < 18 ? Page::kTriggerFirst + int(i) - 2
                         : i < 34 ? Page::kHoldFirst + int(i) - 18 : Page::kMotionlessFirst + int(i) - 34;
            if (Marked(m_page->Edit(id))) names.push_back(fields[i].attribute);
        }
        return names;
    }
    uint32_t SimParam(uint16_t id)
    {
        uint32_t v = 0;
        WithSim([&](hxsim::ModuleSimulator& sim) { v = sim.GetParam(id); });
        return v;
    }
    bool Sent(uint16_t code)
    {
        const auto codes = CommandCodes();
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
};

TEST_F(ParamPageCompareTest, FieldsThatDifferFromTheModuleOrThatAFileChangedAreMarked)
{
    // Before any read: the values typed or loaded since the start are the page's own.
    const auto dir = Home() / "files";
    std::filesystem::create_directories(dir);
    WriteFileText(dir / "site.xml", R"(<RadarParam DetectRangeMax="6" MotionlessHoldGate2Threshold="35" TriggerGate1Threshold="30"/>)");
    Page& page = MakePage();
    EXPECT_EQ(MarkLine(), Str(10707));
    EXPECT_TRUE(MarkedEdits().empty());
    m_ui.QueueDialogAnswer(QString::fromStdString((dir / "site.xml").string()));
    Press(Page::kLoadButton);
    EXPECT_EQ(MarkedEdits(), (std::vector<std::string>{"DetectRangeMax", "MotionlessHoldGate2Threshold"}))
        << "TriggerGate1Threshold is named but unchanged";
    EXPECT_EQ(MarkLine(), QString::asprintf(LoadStringUtf8(10708), 2));
    EXPECT_EQ(page.Edit(Page::kRangeEdit)->toolTip(), Str(10710));

    // After a read: marked where the page does not hold what the module does.
    WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 60); });
    Open();
    m_ui.QueueMessageAnswer(HX_IDNO);  // keep the module's values
    Press(Page::kReadButton);
    EXPECT_TRUE(MarkedEdits().empty());
    EXPECT_EQ(MarkLine(), Str(10706));
    struct Step {
        int id;
        const char* typed;
        std::vector<std::string> marked;
        const char* tooltip;  // of the edit typed into
    } steps[] = {
        {Page::kTriggerFirst + 5, "35", {"TriggerGate5Threshold"}, "30 dB"},
        {Page::kDelayEdit, "25", {"ObjectDisappearDelayTime", "TriggerGate5Threshold"}, "20 s"},
        {Page::kRangeEdit, "6.04", {"ObjectDisappearDelayTime", "TriggerGate5Threshold"}, ""},  // 6.0 m to the module
        {Page::kTriggerFirst + 5, "30", {"ObjectDisappearDelayTime"}, ""},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.typed);
        TypeAndLeave(page.Edit(st.id), QString::fromLatin1(st.typed));
        EXPECT_EQ(MarkedEdits(), st.marked);
        EXPECT_EQ(page.MarkedAttributes(), st.marked);
        EXPECT_EQ(MarkLine(), QString::asprintf(LoadStringUtf8(10705), static_cast<int>(st.marked.size())));
        const QString tip = *st.tooltip ? QString::asprintf(LoadStringUtf8(10709), "", "").remove(QChar(' ')) : QString();
        if (*st.tooltip) {
            EXPECT_TRUE(page.Edit(st.id)->toolTip().startsWith(tip)) << page.Edit(st.id)->toolTip().toStdString();
            EXPECT_TRUE(page.Edit(st.id)->toolTip().contains(QString::fromLatin1(st.tooltip)));
        } else {
            EXPECT_TRUE(page.Edit(st.id)->toolTip().isEmpty());
        }
    }
    // A file loaded after the read: every field it changed, even back to the module's value.
    WriteFileText(dir / "back.xml", R"(<RadarParam ObjectDisappearDelayTime="20" HoldGate4Threshold="12"/>)");
    m_ui.QueueDialogAnswer(QString::fromStdString((dir / "back.xml").string()));
    Press(Page::kLoadButton);
    EXPECT_EQ(MarkedEdits(), (std::vector<std::string>{"ObjectDisappearDelayTime", "HoldGate4Threshold"}));
    EXPECT_TRUE(page.Edit(Page::kHoldFirst + 4)->isHidden()) << "counted, though hidden";
}

TEST_F(ParamPageCompareTest, CompareShowsEveryFieldWithTheDifferencesOfParamsDiff)
{
    Page& bare = MakePage();
    Press(Page::kCompareButton);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(10721)) << "nothing to compare with before a read";
    EXPECT_EQ(bare.CompareWindow(), nullptr);
    m_page.reset();

    Page& page = ReadPage();
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("45.5"));
    TypeAndLeave(page.Edit(Page::kMotionlessFirst + 15), QStringLiteral("12"));
    Press(Page::kCompareButton);
    CParamCompareWnd* wnd = page.CompareWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(CommandCodes().empty()) << "against the last read, without talking to the module";
    QTableWidget* table = wnd->Table();
    ASSERT_EQ(table->rowCount(), 50);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), Str(10711));
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), Str(10714));
    RadarOperatorConfig module;
    module.DetectRangeMax = 4.5;
    module.TriggerGateThreshold[3] = 40.0;
    std::vector<std::string> highlighted;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->background().color() == CParamCompareWnd::DiffersColor()) highlighted.push_back(table->item(r, 0)->text().toStdString());
    std::vector<std::string> diff;
    for (const ParamDifference& d : DiffParams(m_config, module)) diff.push_back(d.attribute);
    EXPECT_EQ(highlighted, diff);
    EXPECT_EQ(highlighted, (std::vector<std::string>{"TriggerGate3Threshold", "MotionlessHoldGate15Threshold"}));
    EXPECT_EQ(table->item(5, 0)->text(), QStringLiteral("TriggerGate3Threshold"));
    EXPECT_EQ(table->item(5, 1)->text(), QStringLiteral("45.50"));
    EXPECT_EQ(table->item(5, 2)->text(), QStringLiteral("40.00"));
    EXPECT_EQ(table->item(5, 3)->text(), QStringLiteral("dB"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("4.50"));
    EXPECT_EQ(wnd->Summary(), QString::asprintf(LoadStringUtf8(10715), 2, 50));
}

TEST_F(ParamPageCompareTest, ReadOrConnectWithValuesOfThePagesOwnAsksFirst)
{
    struct Case {
        const char* name;
        bool connect;     // the main window's connect read instead of the Read button
        bool edit;        // the page holds a value of its own
        int answer;       // to the question
        bool asked;
        double rangeAfter, gate3After;  // the page afterwards
        uint32_t moduleGate3;           // the module afterwards (linear)
        int lastMessage;                // 0: none
    } cases[] = {
        {"read, nothing of its own", false, false, 0, false, 4.5, 40.0, 10000, 10150},
        {"read, keep the module's", false, true, HX_IDNO, true, 4.5, 40.0, 10000, 10150},
        {"read, write mine", false, true, HX_IDYES, true, 4.5, 50.0, 100000, 10152},
        {"connect, nothing of its own", true, false, 0, false, 4.5, 40.0, 10000, 0},
        {"connect, keep the module's", true, true, HX_IDNO, true, 4.5, 40.0, 10000, 0},
        {"connect, write mine", true, true, HX_IDYES, true, 4.5, 50.0, 100000, 10152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page.reset();
        m_config = RadarOperatorConfig{};
        QMX_Interface_RadarDevice_Serial_Close(m_device);
        Page& page = ReadPage();
        if (c.edit) TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("50"));
        WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 45); });
        if (c.answer) m_ui.QueueMessageAnswer(c.answer);
        if (c.connect) {
            // As the main window opens the port: in command mode, nothing bracketed.
            QMX_Interface_RadarDevice_Serial_Close(m_device);
            ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 1, 0, 0, 500, 150));
            ClearCommands();
            EXPECT_EQ(page.ReadAfterConnect(), 0);
            EXPECT_FALSE(Sent(RADAR_CMD_ENTER_CMD_MODE));
            EXPECT_FALSE(Sent(RADAR_CMD_LEAVE_CMD_MODE));
        } else {
            Press(Page::kReadButton);
        }
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), (c.asked ? 1u : 0u) + (c.lastMessage ? 1u : 0u));
        if (c.asked) {
            EXPECT_EQ(messages[0].style, HX_MB_YESNO | HX_MB_ICONQUESTION);
            EXPECT_TRUE(messages[0].text.contains(QStringLiteral("TriggerGate3Threshold"))) << messages[0].text.toStdString();
            EXPECT_TRUE(messages[0].text.contains(QStringLiteral("50.00 dB"))) << messages[0].text.toStdString();
            ASSERT_NE(page.CompareWindow(), nullptr);
            EXPECT_TRUE(page.CompareWindow()->isVisible()) << "the comparison is in view while the question is asked";
        } else {
            EXPECT_EQ(page.CompareWindow(), nullptr);
        }
        if (c.lastMessage) EXPECT_EQ(messages.back().text, Str(c.lastMessage));
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, c.rangeAfter);
        EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[3], c.gate3After);
        EXPECT_EQ(page.Edit(Page::kTriggerFirst + 3)->text(), QString::number(c.gate3After));
        EXPECT_EQ(SimParam(PARAM_TRIGGER_GATE_THRESHOLD + 3), c.moduleGate3);
        EXPECT_EQ(Sent(RADAR_CMD_WRITE_PARAM), c.answer == HX_IDYES);
        EXPECT_TRUE(page.MarkedAttributes().empty()) << "the page and the module agree afterwards";
    }
}

TEST_F(ParamPageCompareTest, RevertAndSetsReadBack)
{
    Page& page = ReadPage();
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("20"));
    TypeAndLeave(page.Edit(Page::kRangeEdit), QStringLiteral("8"));
    Press(Page::kRevertButton);
    EXPECT_TRUE(CommandCodes().empty()) << "the last read, not a new one";
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(page.Edit(Page::kTriggerFirst + 3)->text(), QStringLiteral("40"));
    EXPECT_EQ(page.Edit(Page::kRangeEdit)->text(), QStringLiteral("4.5"));
    EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[3], 40.0);
    EXPECT_TRUE(page.MarkedAttributes().empty());

    // A file the page shows as it is, with values no module field can hold.
    WriteFileText(Home() / "wild.xml", R"(<RadarParam TriggerGate0Threshold="200" HoldGate1Threshold="55.5"/>)");
    m_ui.QueueDialogAnswer(QString::fromStdString((Home() / "wild.xml").string()));
    Press(Page::kLoadButton);
    Press(Page::kWriteButton);
    const std::vector<uint16_t> codes = CommandCodes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
    EXPECT_EQ(codes[codes.size() - 2], RADAR_CMD_READ_PARAM) << "read back before command mode ends";
    EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].captionId, HX_CAPTION_ERROR);
    EXPECT_EQ(Messages()[0].text, QString::asprintf(LoadStringUtf8(10719), 1,
                                                    QString::asprintf(LoadStringUtf8(10717), "TriggerGate0Threshold", "200.00", "dB",
                                                                      "96.33", "dB").toUtf8().constData()));
    EXPECT_EQ(page.MarkedAttributes(), std::vector<std::string>{"TriggerGate0Threshold"}) << "HoldGate1Threshold was taken";
    EXPECT_TRUE(Marked(page.Edit(Page::kTriggerFirst)));
    EXPECT_TRUE(page.Edit(Page::kTriggerFirst)->toolTip().contains(QStringLiteral("96.33")));
    EXPECT_EQ(page.Edit(Page::kTriggerFirst)->text(), QStringLiteral("200")) << "the page keeps what the user asked for";

    // A read-back that fails says so instead of claiming success (reads 0-3: the page's
    // Read, 4-7: the last Set's read-back).
    m_ui.ClearCalls();
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().failReadChunk = 9; });
    Press(Page::kWriteButton);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(10720));
}

TEST_F(ParamPageCompareTest, ButtonsAreSlotsWithTheirShortcutsInTheirTooltips)
{
    Page& page = MakePage();
    const struct {
        int button;
        const char* slot;
        QKeySequence keys;
        const char* shown;
    } cases[] = {
        {Page::kReadButton, "OnReadSensorConfig", QKeySequence(Qt::Key_F5), "(F5)"},
        {Page::kWriteButton, "OnWriteSensorConfig", QKeySequence(Qt::CTRL | Qt::Key_Return), "(Ctrl+Return)"},
        {Page::kLoadButton, "OnLoadConfigFile", QKeySequence(Qt::CTRL | Qt::Key_O), "(Ctrl+O)"},
        {Page::kSaveButton, "OnSaveConfigFile", QKeySequence(Qt::CTRL | Qt::Key_S), "(Ctrl+S)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(Page::Shortcut(c.button), c.keys);
        const QString tip = DlgButton(c.button)->toolTip();
        EXPECT_TRUE(tip.startsWith(qobject_cast<QPushButton*>(DlgButton(c.button))->text())) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QString::fromLatin1(c.shown))) << tip.toStdString();
        m_ui.ClearCalls();
        EXPECT_TRUE(QMetaObject::invokeMethod(&page, c.slot));
        EXPECT_EQ(m_ui.Calls().empty(), false) << "the slot ran: a message or a dialog";
    }
}

TEST_F(ParamPageCompareTest, ARecordReadBehindThePagesBackIsTheModules)
{
    // The threshold generation reads the new thresholds into the shared record itself.
    Page& page = ReadPage();
    m_config.TriggerGateThreshold[1] = 45.0;
    page.ShowRecord();
    EXPECT_EQ(page.Edit(Page::kTriggerFirst + 1)->text(), QStringLiteral("45"));
    EXPECT_TRUE(page.MarkedAttributes().empty());
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 1), QStringLiteral("50"));
    page.ShowRecord();  // shown again: the page's own edit stays its own
    EXPECT_EQ(page.MarkedAttributes(), std::vector<std::string>{"TriggerGate1Threshold"});
    Press(Page::kRevertButton);
    EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[1], 45.0);
}
