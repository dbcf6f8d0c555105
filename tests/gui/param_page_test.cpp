// The parameter page: settings element, edits and their validation, device read and write,
// parameter files through the file dialogs of the UI seam.
#include "param_page_fixture.h"
#include "resources/string_ids.h"

#include "controls/save_folder.h"

// Drives a parameter page through its fields and buttons and checks the outcome in the field text,
// the m_config record, the settings or parameter file and the simulator's parameters. Scripted
// answers take the place of the file dialogs, and clearing the recorded calls before an action
// makes the messages and dialogs counted afterwards belong to that action. Several tests run a
// table of cases over a single page, so what one row leaves behind can be the starting point of
// the next, and the row order then matters.
TEST_F(ParamPageTest, SettingsElementIsReadAtCreationAndWrittenAtDestruction)
{
    // The element and attribute names differ in case from the ones read back below, so 7.5 arrives
    // only if the lookup ignores case.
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
    // Motionless gate 0 is not in the element, so it keeps the record's default of 30.
    EXPECT_EQ(page.Edit(Page::kMotionlessFirst)->text(), QStringLiteral("30"));

    TypeAndLeave(page.Edit(Page::kMotionlessFirst + 15), QStringLiteral("41.25"));
    // The element is checked after the page is destroyed, since that is when the record goes back
    // into it. Hold gate 2 was never edited and is hidden, yet it has to come back as 12.25 too.
    page.DestroyPage();
    const XMLNode ps = AppConfig().FindChild("ParamSetting");
    EXPECT_STREQ(ps.GetAttribute("MotionlessHoldGate15Threshold"), "41.25");
    EXPECT_STREQ(ps.GetAttribute("DetectRangeMax"), "7.5");
    EXPECT_STREQ(ps.GetAttribute("HoldGate2Threshold"), "12.25");
}

// Each row types a text, leaves the field and compares both the text then shown and the stored
// value. Input above a limit is corrected in both places: 15 becomes 12 for the range, and 100
// becomes 96.32 for a trigger gate.
TEST_F(ParamPageTest, EditsStoreTheirValueWhenLeftAndRespectTheirLimits)
{
    Page& page = MakePage();
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        // Exactly one of scalar and gate is set in a row: the range is reached as a member of
        // m_config, a threshold through the address of its array element.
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
    // The balloon comes from the first row's 15. It is still up although the second row's 3.5 was
    // accepted in the same field.
    EXPECT_TRUE(HasBalloon(page.Edit(Page::kRangeEdit), EDIT_BALLOON_MAX));

    // Typing without leaving the field changes nothing yet.
    CDigitalEdit* e = page.Edit(Page::kTriggerFirst);
    // TypeChar enters the characters without the leaving step that TypeAndLeave adds, so 55 stands
    // in the field while the record is unchanged.
    e->clear();
    for (QChar ch : QStringLiteral("55")) e->TypeChar(ch.unicode());
    // No row above edits trigger gate 0, so 30 is still the default.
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
        {"3", "5", 5, true, false, false},
        {"0", "5", 5, true, false, false},
        {"12", "12", 12, false, true, false},
        {"5", "5", 5, false, true, false},
        {"19", "19", 19, false, true, false},
        {"25", "25", 25, false, false, false},
        {"20", "20", 20, false, false, false},
        {"4294967295", "4294967295", 4294967295u, false, false, false},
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
            EXPECT_EQ(b.text, Str(strid::kTheUnmannedDelayTimeMust).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
}

// Every row starts from a closed device, a default record and the same simulator parameters, so
// neither a value nor a connection can carry over from the row before.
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
        // Closing first leaves the rows without Open really unconnected and lets the other rows
        // open the port afresh.
        QMX_Interface_RadarDevice_Serial_Close(m_device);
        // The defaults, 10.5 for the range and 30 for hold gate 7, differ from the simulator's
        // values, so the record itself shows whether a read took effect. The page needs ShowRecord
        // to display the reset.
        m_config = RadarOperatorConfig{};
        page.ShowRecord();
        WithSim([&](hxsim::ModuleSimulator& sim) {
            // The module keeps the range in tenths, so 45 reads as 4.5. Thresholds are linear
            // powers, 10^(dB/10), so the 10 given to hold gate 7 reads as 10 dB.
            sim.SetParam(PARAM_DETECT_RANGE_MAX, 45);
            sim.SetParam(PARAM_HOLD_GATE_THRESHOLD + 7, 10);
            // The chunk index starts at zero: 2 refuses the third chunk and -1 refuses none.
            sim.Faults().failReadChunk = c.fault == 1 ? 2 : -1;
            sim.Faults().noAcks = false;
        });
        if (c.open) Open();
        // Acknowledgements are turned off only after Open, so the connection succeeds and it is
        // the write that goes unanswered.
        if (c.fault == 2) WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
        qobject_cast<QPushButton*>(DlgButton(c.button))->click();

        // The result is checked straight after the click without pumping events, so the handler
        // has to finish the whole exchange and report it before click returns.
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, Str(c.messageId));
        EXPECT_EQ(messages[0].captionId, c.captionId);
        EXPECT_EQ(messages[0].style, c.icon);
        // Only the successful read may change the record. A read refused at its third chunk must
        // leave the range and hold gate 7 at their defaults, not half updated.
        const bool readOk = c.button == Page::kReadButton && c.messageId == 10150;
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, readOk ? 4.5 : 10.5);
        EXPECT_EQ(page.Edit(Page::kRangeEdit)->text(), readOk ? QStringLiteral("4.5") : QStringLiteral("10.5"));
        EXPECT_EQ(page.Edit(Page::kHoldFirst + 7)->text(), readOk ? QStringLiteral("10") : QStringLiteral("30"));
        if (c.open) {
            // Open cleared the commands of the connection itself, so the first and last codes
            // belong to the exchange that the button started.
            const std::vector<uint16_t> codes = CommandCodes();
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
            EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE) << "command mode is left whatever the result";
        }
        if (c.messageId == 10152) {
            WithSim([](hxsim::ModuleSimulator& sim) {
                // The write replaces the 45 set above with 10.5 in tenths, and hold gate 7 goes
                // from 10 to 10^(30/10) = 1000.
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
    EXPECT_EQ(Messages()[0].text, Str(strid::kSucceedSettingParameters));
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
    // The user's documents (never the hidden program folder) until a file was chosen, then the
    // folder last used.
    QString expectedDir = SaveDialogFolder(nullptr);
    EXPECT_NE(expectedDir, QString::fromStdString(Home().string()));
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
    QString expectedDir = SaveDialogFolder(nullptr);  // then the folder last used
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
        EXPECT_EQ(dialogs[0].file.initialDir, expectedDir);
        expectedDir = QString::fromStdString(Home().string());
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
