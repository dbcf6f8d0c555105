// The parameter page against the module: marked fields, the comparison, the question before
// edits are dropped, Revert, Set's read-back and the shortcuts.
#include "param_page_fixture.h"
#include "resources/string_ids.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QTableWidget>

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
    // A table's next row starts afresh: no page, no open port, and no values a page before it
    // left in the settings (they would be restored).
    void NextCase()
    {
        m_page.reset();
        m_config = RadarOperatorConfig{};
        QMX_Interface_RadarDevice_Serial_Close(m_device);
        WriteSettingsFile("<AppConfig/>");
        LoadSettings();
    }
    QString MarkLine() const { return m_page->findChild<QLabel*>(QString::number(Page::kMarkLabel))->text(); }
    // The edits with a mark's colour: differing from the module (default) or changed by a file.
    std::vector<std::string> MarkedEdits(QColor colour = CParamCompareWnd::DiffersColor()) const
    {
        std::vector<std::string> names;
        const auto& fields = ParamFields();
        for (size_t i = 0; i < fields.size(); ++i) {
            const int id = i == 0 ? Page::kRangeEdit : i == 1 ? Page::kDelayEdit
                                                   : i < 18   ? Page::kTriggerFirst + int(i) - 2
                                                   : i < 34   ? Page::kHoldFirst + int(i) - 18
                                                              : Page::kMotionlessFirst + int(i) - 34;
            if (m_page->Edit(id)->palette().color(QPalette::Base) == colour) names.push_back(fields[i].attribute);
        }
        return names;
    }
    std::vector<std::string> FileMarkedEdits() const { return MarkedEdits(Page::FileChangedColor()); }
    static QString FilePart(int n) { return QString::asprintf(LoadStringUtf8(strid::kFromAFileNotWritten), n).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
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
    EXPECT_EQ(MarkLine(), Str(strid::kNotReadFromTheModule));
    EXPECT_TRUE(MarkedEdits().empty());
    m_ui.QueueDialogAnswer(QString::fromStdString((dir / "site.xml").string()));
    Press(Page::kLoadButton);
    EXPECT_EQ(MarkedEdits(), (std::vector<std::string>{"DetectRangeMax", "MotionlessHoldGate2Threshold"}))
        << "TriggerGate1Threshold is named but unchanged";
    EXPECT_EQ(page.FileChangedAttributes(), (std::vector<std::string>{"DetectRangeMax", "MotionlessHoldGate2Threshold"}));
    EXPECT_EQ(MarkLine(), QString::asprintf(LoadStringUtf8(strid::kValuesChangedNotWrittenTo), 2) + FilePart(2));
    EXPECT_EQ(page.Edit(Page::kRangeEdit)->toolTip(), Str(strid::kNotWrittenToAModule));

    // After a read: marked where the page does not hold what the module does.
    WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 60); });
    Open();
    m_ui.QueueMessageAnswer(HX_IDNO);  // keep the module's values
    Press(Page::kReadButton);
    EXPECT_TRUE(MarkedEdits().empty());
    EXPECT_EQ(MarkLine(), Str(strid::kAllValuesMatchTheModule));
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
        EXPECT_EQ(MarkLine(), QString::asprintf(LoadStringUtf8(strid::kValuesThatDifferFromThe), static_cast<int>(st.marked.size())));
        const QString tip = *st.tooltip ? QString::asprintf(LoadStringUtf8(strid::kModule), "", "").remove(QChar(' ')) : QString();
        if (*st.tooltip) {
            EXPECT_TRUE(page.Edit(st.id)->toolTip().startsWith(tip)) << page.Edit(st.id)->toolTip().toStdString();
            EXPECT_TRUE(page.Edit(st.id)->toolTip().contains(QString::fromLatin1(st.tooltip)));
        } else {
            EXPECT_TRUE(page.Edit(st.id)->toolTip().isEmpty());
        }
    }
    // A file loaded after the read (replacing the typed delay): every field it changed carries
    // the file's mark, even back to the module's value; only what the module does not hold is
    // counted as differing, as Compare counts it.
    WriteFileText(dir / "back.xml", R"(<RadarParam ObjectDisappearDelayTime="20" HoldGate4Threshold="12"/>)");
    m_ui.QueueDialogAnswer(QString::fromStdString((dir / "back.xml").string()));
    m_ui.QueueMessageAnswer(0);  // Replace
    Press(Page::kLoadButton);
    EXPECT_EQ(MarkedEdits(), (std::vector<std::string>{"HoldGate4Threshold"}));
    EXPECT_EQ(FileMarkedEdits(), (std::vector<std::string>{"ObjectDisappearDelayTime"}));
    EXPECT_EQ(page.DifferingAttributes(), (std::vector<std::string>{"HoldGate4Threshold"}));
    EXPECT_EQ(page.FileChangedAttributes(), (std::vector<std::string>{"ObjectDisappearDelayTime", "HoldGate4Threshold"}));
    EXPECT_EQ(MarkLine(), QString::asprintf(LoadStringUtf8(strid::kValuesThatDifferFromThe), 1) + FilePart(2));
    Press(Page::kCompareButton);
    ASSERT_NE(page.CompareWindow(), nullptr);
    EXPECT_EQ(page.CompareWindow()->Summary(), QString::asprintf(LoadStringUtf8(strid::kOfValuesDifferFromThe), 1, 50)) << "the same count";
    EXPECT_TRUE(page.Edit(Page::kHoldFirst + 4)->isHidden()) << "counted, though hidden";
}

TEST_F(ParamPageCompareTest, CompareShowsEveryFieldWithTheDifferencesOfParamsDiff)
{
    MakePage();
    // Nothing to compare with or go back to before a read.
    EXPECT_FALSE(DlgButton(Page::kCompareButton)->isEnabled());
    EXPECT_FALSE(DlgButton(Page::kRevertButton)->isEnabled());
    m_page.reset();

    Page& page = ReadPage();
    EXPECT_TRUE(DlgButton(Page::kCompareButton)->isEnabled());
    EXPECT_TRUE(DlgButton(Page::kRevertButton)->isEnabled());
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("45.5"));
    TypeAndLeave(page.Edit(Page::kMotionlessFirst + 15), QStringLiteral("12"));
    Press(Page::kCompareButton);
    CParamCompareWnd* wnd = page.CompareWindow();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_TRUE(CommandCodes().empty()) << "against the last read, without talking to the module";
    QTableWidget* table = wnd->Table();
    ASSERT_EQ(table->rowCount(), 50);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), Str(strid::kAttribute));
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), Str(strid::kUnit));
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
    EXPECT_EQ(wnd->Summary(), QString::asprintf(LoadStringUtf8(strid::kOfValuesDifferFromThe), 2, 50));

    // Open, it follows the page's edits; "differences only" leaves the two rows.
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("40"));
    EXPECT_EQ(table->item(5, 1)->text(), QStringLiteral("40.00"));
    EXPECT_EQ(wnd->Summary(), QString::asprintf(LoadStringUtf8(strid::kOfValuesDifferFromThe), 1, 50));
    TypeAndLeave(page.Edit(Page::kRangeEdit), QStringLiteral("7"));
    wnd->DifferencesOnly()->setChecked(true);
    std::vector<std::string> inView;
    for (int r = 0; r < table->rowCount(); ++r)
        if (!table->isRowHidden(r)) inView.push_back(table->item(r, 0)->text().toStdString());
    EXPECT_EQ(inView, (std::vector<std::string>{"DetectRangeMax", "MotionlessHoldGate15Threshold"}));
    wnd->DifferencesOnly()->setChecked(false);
    int shownRows = 0;
    for (int r = 0; r < table->rowCount(); ++r) shownRows += table->isRowHidden(r) ? 0 : 1;
    EXPECT_EQ(shownRows, 50);
}

// The comparison opens beside the main window, not over it, and stays on the screen.
TEST_F(ParamPageCompareTest, CompareOpensBesideTheWindow)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint windowAt;
        bool right;  // beside its right edge, else its left
    } cases[] = {{screen.topLeft() + QPoint(10, 40), true}, {QPoint(screen.right() - 220, screen.top() + 40), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        NextCase();
        Page& page = ReadPage();
        m_parent->resize(200, 300);
        m_parent->move(c.windowAt);
        m_parent->show();
        Press(Page::kCompareButton);
        CParamCompareWnd* wnd = page.CompareWindow();
        ASSERT_NE(wnd, nullptr);
        const QRect main = m_parent->frameGeometry();
        const QRect beside = wnd->frameGeometry();
        EXPECT_FALSE(beside.intersects(main)) << "over the page";
        if (c.right) EXPECT_GT(beside.left(), main.right());
        else EXPECT_LT(beside.right(), main.left());
        EXPECT_TRUE(screen.contains(beside.topLeft()));
    }
}

TEST_F(ParamPageCompareTest, ReadOrConnectWithValuesOfThePagesOwnAsksFirst)
{
    struct Case {
        const char* name;
        bool connect;  // the main window's connect read instead of the Read button
        bool edit;  // the page holds a value of its own
        int answer;  // to the question
        bool asked;
        double rangeAfter, gate3After;  // the page afterwards
        uint32_t moduleGate3;  // the module afterwards (linear)
        int lastMessage;  // 0: none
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
        NextCase();
        Page& page = ReadPage();
        if (c.edit) TypeAndLeave(page.Edit(Page::kTriggerFirst + 3), QStringLiteral("50"));
        WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 45); });
        if (c.answer) m_ui.QueueMessageAnswer(c.answer);
        if (c.connect) {
            // As the main window opens the port: in command mode, nothing bracketed and nothing
            // asked; the question comes once the connect's exchange has ended.
            QMX_Interface_RadarDevice_Serial_Close(m_device);
            ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 1, 0, 0, 500, 150));
            ClearCommands();
            EXPECT_EQ(page.ReadAfterConnect(), 0);
            EXPECT_FALSE(Sent(RADAR_CMD_ENTER_CMD_MODE));
            EXPECT_FALSE(Sent(RADAR_CMD_LEAVE_CMD_MODE));
            EXPECT_TRUE(Messages().empty());
            QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
            ClearCommands();
            page.ResolveAfterConnect();
            if (c.answer == HX_IDYES) {
                const std::vector<uint16_t> codes = CommandCodes();
                ASSERT_GE(codes.size(), 3u);
                EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE) << "the write is an exchange of its own";
                EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE);
            }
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
        if (c.lastMessage) {
            EXPECT_EQ(messages.back().text, Str(c.lastMessage));
        }
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, c.rangeAfter);
        EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[3], c.gate3After);
        EXPECT_EQ(page.Edit(Page::kTriggerFirst + 3)->text(), QString::number(c.gate3After));
        EXPECT_EQ(SimParam(PARAM_TRIGGER_GATE_THRESHOLD + 3), c.moduleGate3);
        EXPECT_EQ(Sent(RADAR_CMD_WRITE_PARAM), c.answer == HX_IDYES);
        EXPECT_TRUE(page.MarkedAttributes().empty()) << "the page and the module agree afterwards";
    }
}

// Values the settings restored at the start are the page's own until the first read: the
// connect asks before the module's replace them, unless the module holds them already.
TEST_F(ParamPageCompareTest, ConnectAsksBeforeTheModulesValuesReplaceRestoredOnes)
{
    struct Case {
        const char* name;
        const char* restoredRange;  // ParamSetting DetectRangeMax
        int answer;
        bool asked;
        double rangeAfter;
        uint32_t moduleRange;  // tenths of a metre afterwards
    } cases[] = {
        {"restored equals the module", "4.5", 0, false, 4.5, 45},
        {"keep the module's", "8", HX_IDNO, true, 4.5, 45},
        {"write the restored", "8", HX_IDYES, true, 8.0, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_page.reset();
        m_config = RadarOperatorConfig{};
        QMX_Interface_RadarDevice_Serial_Close(m_device);
        m_ui.ClearCalls();
        WriteSettingsFile(std::string("<AppConfig><ParamSetting DetectRangeMax=\"") + c.restoredRange + "\"/></AppConfig>");
        LoadSettings();
        WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 45); });
        Page& page = MakePage();
        ASSERT_EQ(page.Edit(Page::kRangeEdit)->text(), QString::fromLatin1(c.restoredRange));
        ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 1, 0, 0, 500, 150));
        EXPECT_EQ(page.ReadAfterConnect(), 0);
        QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
        if (c.answer) m_ui.QueueMessageAnswer(c.answer);
        page.ResolveAfterConnect();
        const auto messages = Messages();
        ASSERT_GE(messages.size(), c.asked ? 1u : 0u);
        EXPECT_EQ(!messages.empty() && messages[0].style == (HX_MB_YESNO | HX_MB_ICONQUESTION), c.asked);
        EXPECT_DOUBLE_EQ(m_config.DetectRangeMax, c.rangeAfter);
        EXPECT_EQ(SimParam(PARAM_DETECT_RANGE_MAX), c.moduleRange);
    }
}

// Loading a file over values of the page's own asks Replace / Cancel; Cancel keeps them.
TEST_F(ParamPageCompareTest, LoadAsksBeforeItReplacesThePagesOwnValues)
{
    WriteFileText(Home() / "other.xml", R"(<RadarParam TriggerGate3Threshold="33"/>)");
    struct Case {
        const char* name;
        bool edit;  // the page holds a value of its own
        int answer;  // 0 Replace, 1 Cancel
        bool asked;
        double gate3After, gate5After;
    } cases[] = {
        {"nothing of its own", false, 1, false, 33.0, 30.0},
        {"replace", true, 0, true, 33.0, 45.0},
        {"cancel", true, 1, true, 40.0, 45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        Page& page = ReadPage();
        if (c.edit) TypeAndLeave(page.Edit(Page::kTriggerFirst + 5), QStringLiteral("45"));
        m_ui.QueueDialogAnswer(QString::fromStdString((Home() / "other.xml").string()));
        if (c.edit) m_ui.QueueMessageAnswer(c.answer);
        Press(Page::kLoadButton);
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(messages[0].buttons, (QStringList{Str(strid::kReplace), Str(strid::kParamPageCancel)}));
            EXPECT_EQ(messages[0].text, QString::asprintf(LoadStringUtf8(strid::kThePageHoldsValuesOf), 1));
        }
        EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[3], c.gate3After);
        EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[5], c.gate5After);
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
    EXPECT_EQ(Messages()[0].text, QString::asprintf(LoadStringUtf8(strid::kTheParametersWereWrittenBut), 1,
                                                    QString::asprintf(LoadStringUtf8(strid::kPageModule), "TriggerGate0Threshold", "200.00", "dB",
                                                                      "96.33", "dB")
                                                        .toUtf8()
                                                        .constData()));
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
    EXPECT_EQ(Messages()[0].text, Str(strid::kTheParametersWereWrittenButReading));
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
        // Cleared for each button, so the call found below comes from this slot and not from the
        // one before.
        m_ui.ClearCalls();
        // invokeMethod finds the slot by its name at run time and returns false if the page has no
        // such invokable method, so renaming a slot breaks this test and not the build. On the
        // same thread it runs at once, so its calls are recorded by the next line.
        EXPECT_TRUE(QMetaObject::invokeMethod(&page, c.slot));
        EXPECT_EQ(m_ui.Calls().empty(), false) << "the slot ran: a message or a dialog";
    }
}

TEST_F(ParamPageCompareTest, ARecordReadBehindThePagesBackIsTheModules)
{
    // The threshold generation reads the new thresholds into the shared record itself.
    Page& page = ReadPage();
    // Written straight into the record, not through an edit. ShowRecord must take such a change as
    // the module's new value and leave it unmarked, although the last read gave 40 or a default.
    m_config.TriggerGateThreshold[1] = 45.0;
    page.ShowRecord();
    EXPECT_EQ(page.Edit(Page::kTriggerFirst + 1)->text(), QStringLiteral("45"));
    EXPECT_TRUE(page.MarkedAttributes().empty());
    TypeAndLeave(page.Edit(Page::kTriggerFirst + 1), QStringLiteral("50"));
    page.ShowRecord();  // shown again: the page's own edit stays its own
    EXPECT_EQ(page.MarkedAttributes(), std::vector<std::string>{"TriggerGate1Threshold"});
    Press(Page::kRevertButton);
    // Revert goes back to the 45 taken over by the first ShowRecord, not to the value from the
    // page's own read. The second ShowRecord must not have made the typed 50 the new reference.
    EXPECT_DOUBLE_EQ(m_config.TriggerGateThreshold[1], 45.0);
}
