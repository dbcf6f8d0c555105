// The window's keyboard shortcuts, pressed as keys on the shown window (offscreen).
#include "gui_test_support.h"

#include "app/log_pane.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/common/dbg_output.h"
#include "device/appdata/app_settings.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "controls/dialog_builder.h"
#include "device/radar_catalogue.h"
#include "params/ui/param_setting_dlg.h"
#include "realtime/object_info_dlg.h"
#include "charts/wave_wnd.h"
#include <QPushButton>
#include "device/radar_device.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <filesystem>

#include <algorithm>

using Dlg = CQMX_Halvex8K_ToolDlg;
using Kind = CScriptedUiServices::CallKind;

TEST_F(ShellTest, ShortcutsSwitchPagesAndPressTheParameterPagesButtons)
{
    auto dlg = MakeWindow();
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ClickConnect(*dlg);
    Pump();
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(dlg.get(), key, mods);
        Pump();
    };

    // Pages.
    const std::pair<Qt::Key, QWidget*> pages[] = {{Qt::Key_2, &dlg->RealtimePage()},
                                                  {Qt::Key_3, &dlg->CapturePage()},
                                                  {Qt::Key_1, &dlg->ParamPage()}};
    for (const auto& [key, page] : pages) {
        press(key, Qt::ControlModifier);
        EXPECT_TRUE(page->isVisible()) << key;
    }

    // The parameter page's buttons: F5 reads, Ctrl+Enter sets, Ctrl+O and Ctrl+S ask for a file.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        uint16_t command;  // sent to the module, or 0
        Kind dialog;  // asked, when no command
    } cases[] = {
        {Qt::Key_F5, Qt::NoModifier, RADAR_CMD_READ_PARAM, Kind::Message},
        {Qt::Key_Return, Qt::ControlModifier, RADAR_CMD_WRITE_PARAM, Kind::Message},
        {Qt::Key_O, Qt::ControlModifier, 0, Kind::OpenFile},
        {Qt::Key_S, Qt::ControlModifier, 0, Kind::SaveFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ClearCommands();
        m_ui.ClearCalls();
        press(c.key, c.mods);
        const std::vector<uint16_t> codes = CommandCodes();
        if (c.command) EXPECT_NE(std::find(codes.begin(), codes.end(), c.command), codes.end());
        else EXPECT_EQ(m_ui.CallsOf(c.dialog).size(), 1u);
    }

    // Not on another page.
    press(Qt::Key_2, Qt::ControlModifier);
    ClearCommands();
    press(Qt::Key_F5);
    EXPECT_TRUE(CommandCodes().empty());

    // The keys are in the tooltips.
    const std::pair<QWidget*, const char*> tips[] = {
        {dlg->Item(Dlg::kParamPageButton), "Ctrl+1"},
        {dlg->Item(Dlg::kFirmwarePageButton), "Ctrl+4"},
        {DlgItem(&dlg->ParamPage(), CParamSettingDlg::kReadButton), "F5"},
        {DlgItem(&dlg->ParamPage(), CParamSettingDlg::kLoadButton), "Ctrl+O"},
        {DlgItem(&dlg->ParamPage(), CParamSettingDlg::kWriteButton), "Ctrl+Return"},
    };
    for (const auto& [widget, key] : tips) {
        ASSERT_NE(widget, nullptr) << key;
        EXPECT_TRUE(widget->toolTip().contains(QString::fromLatin1(key))) << widget->toolTip().toStdString();
    }
}

// Space and F on the realtime page do what their tooltips say wherever the focus is in the
// window (a page button, Connect, a chart), except in a text field, and never press a button.
TEST_F(ShellTest, SpaceAndFActOnTheRealtimePageWhereverTheFocusIs)
{
    auto dlg = MakeWindow();
    dlg->show();
    QApplication::setActiveWindow(dlg.get());
    ClickConnect(*dlg);
    Pump();
    CObjectInfoDlg& page = dlg->RealtimePage();
    auto* pageButton = qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kRealtimePageButton));
    ASSERT_NE(pageButton, nullptr);
    dlg->Item(Dlg::kConnectButton)->setFocus();  // where Connect's click left it
    QTest::mouseClick(pageButton, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return page.IsRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return page.HistoryCount() > 0; }));

    auto pressAt = [&](QWidget* focus, Qt::Key key) {
        if (focus) focus->setFocus();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dlg.get();
        QTest::keyClick(target, key);
        Pump();
    };
    QComboBox* portBox = qobject_cast<QComboBox*>(dlg->Item(Dlg::kPortList));
    ASSERT_NE(portBox, nullptr);
    QWidget* focusPlaces[] = {nullptr,  // wherever the click on the page button left it
                              dlg->Item(Dlg::kConnectButton), dlg->Item(Dlg::kRefreshButton),
                              dlg->Item(Dlg::kParamPageButton), page.StartButton(), page.Chart(CObjectInfoDlg::kRangeChart)};
    for (QWidget* place : focusPlaces) {
        SCOPED_TRACE(place ? place->objectName().toStdString() : std::string("after the click"));
        pressAt(place, Qt::Key_Space);
        EXPECT_FALSE(page.IsRunning()) << "Space pauses";
        EXPECT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device())) << "no button was pressed";
        EXPECT_TRUE(page.isVisible());
        pressAt(place, Qt::Key_Space);
        EXPECT_TRUE(page.IsRunning()) << "Space starts again";
        pressAt(place, Qt::Key_F);
        EXPECT_TRUE(page.IsFrozen()) << "F freezes";
        pressAt(place, Qt::Key_F);
        EXPECT_FALSE(page.IsFrozen());
    }
    // Typing into the port box's text field is typing.
    ASSERT_NE(portBox->lineEdit(), nullptr);
    portBox->lineEdit()->setFocus();
    portBox->lineEdit()->clear();
    QTest::keyClicks(portBox->lineEdit(), QStringLiteral("a f"));
    Pump();
    EXPECT_EQ(portBox->lineEdit()->text(), QStringLiteral("a f"));
    EXPECT_TRUE(page.IsRunning());
    EXPECT_FALSE(page.IsFrozen());
    // On another page Space and F are not the realtime page's.
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kCapturePageButton)), Qt::LeftButton);
    Pump();
    ClearCommands();
    pressAt(nullptr, Qt::Key_F);
    EXPECT_FALSE(page.IsFrozen());
    // A page button clicked never holds the focus, so it never takes Space.
    for (int id : {Dlg::kParamPageButton, Dlg::kCapturePageButton, Dlg::kFirmwarePageButton, Dlg::kRealtimePageButton}) {
        auto* b = qobject_cast<QAbstractButton*>(dlg->Item(id));
        dlg->Item(Dlg::kConnectButton)->setFocus();
        QTest::mouseClick(b, Qt::LeftButton);
        Pump();
        EXPECT_NE(QApplication::focusWidget(), b) << id;
    }
}

// The status panel: link state, port, baud and the module's version and serial number, and
// what it says when the link goes.
TEST_F(ShellTest, TheStatusPanelShowsThePortTheModuleAndTheLinkState)
{
    auto dlg = MakeWindow();
    auto lines = [&] { return dlg->StatusText().split(QLatin1Char('\n')); };
    EXPECT_EQ(dlg->Link(), Dlg::LinkState::Disconnected);
    const QString where = QString::fromStdString(m_portName) + QStringLiteral(", 115200 baud");
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Not connected"), where}));
    ClickConnect(*dlg);
    Pump();
    EXPECT_EQ(dlg->Link(), Dlg::LinkState::Connected);
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("Connected"), where, QStringLiteral("v1.2.0, SN HX8K-000123")}));
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
    EXPECT_TRUE(PumpUntil([&] { return dlg->Link() == Dlg::LinkState::Lost; }));
    EXPECT_EQ(lines().front(), QStringLiteral("Link lost"));
    EXPECT_EQ(lines().size(), 2);
}

// The log pane shows the lines the log file gets, newest last, coloured by level; the data
// folder button opens the program folder through the seam, and a failure is told.
TEST_F(ShellTest, TheLogPaneFollowsTheLogAndTheDataFolderOpens)
{
    auto dlg = MakeWindow();
    CLogPane* pane = dlg->LogPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isHidden());
    auto* logButton = dlg->findChild<QAbstractButton*>(QStringLiteral("LogButton"));
    ASSERT_NE(logButton, nullptr);
    logButton->click();
    EXPECT_FALSE(pane->isHidden());

    ClickConnect(*dlg);
    Pump();
    DbgOutputA(2, "Open port 99 failed: no such port\r\n");
    DbgOutputA(2, "newest line\r\n");
    Pump();
    const QStringList lines = pane->Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("newest line"))) << lines.back().toStdString();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QStringLiteral("ReadSetting_RadarOperatorConfig, result: Success")); }));
    // Every line of the log file is in the pane, in the same order.
    const QStringList fileLines = QString::fromStdString(ReadFileText(dlg->LogFile().GetPath())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.mid(lines.size() - fileLines.size()), fileLines);

    struct Case {
        const char* line;
        CLogPane::Level level;
    } cases[] = {{"Open port 3 failed: busy", CLogPane::Level::Error},
                 {"Link to ttyUSB0 lost; reconnecting when it returns.", CLogPane::Level::Error},
                 {"RadarDataFPS 0 is not a usable frame rate; 7.0 is used.", CLogPane::Level::Warning},
                 {"ReadSetting_RadarOperatorConfig, result: Success", CLogPane::Level::Info}};
    for (const Case& c : cases) EXPECT_EQ(CLogPane::LevelOf(QString::fromLatin1(c.line)), c.level) << c.line;

    std::vector<QUrl> opened;
    bool answer = true;
    dlg->SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return answer;
    });
    m_ui.ClearCalls();
    dlg->findChild<QAbstractButton*>(QStringLiteral("DataFolderButton"))->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opened[0].toLocalFile().toStdString()), Home());
    EXPECT_TRUE(Messages().empty());
    answer = false;
    EXPECT_FALSE(dlg->OpenDataFolder());
    EXPECT_EQ(Messages().size(), 1u);
}

// The open log pane takes its room from the charts: none of them (axes included) lies under
// it, and they get their height back when it closes.
TEST_F(ShellTest, TheLogPaneTakesRoomFromTheCharts)
{
    auto dlg = MakeWindow();
    dlg->show();
    Pump();
    std::vector<CWaveWnd*> charts;
    for (QWidget* page : {static_cast<QWidget*>(&dlg->RealtimePage()), static_cast<QWidget*>(&dlg->CapturePage())})
        for (CWaveWnd* c : page->findChildren<CWaveWnd*>(Qt::FindDirectChildrenOnly)) charts.push_back(c);
    ASSERT_EQ(charts.size(), 6u);
    std::vector<QRect> full;
    for (CWaveWnd* c : charts) full.push_back(c->geometry());
    for (const QSize size : {QSize(852, 440), QSize(1704, 880)}) {
        SCOPED_TRACE(size.width());
        dlg->resize(size);
        Pump();
        std::vector<QRect> sized;
        for (CWaveWnd* c : charts) sized.push_back(c->geometry());
        dlg->ShowLogPane(true);
        Pump();
        const int paneTop = dlg->LogPane()->geometry().top();
        for (size_t i = 0; i < charts.size(); ++i) {
            const QRect inWindow(charts[i]->mapTo(dlg.get(), QPoint(0, 0)), charts[i]->size());
            EXPECT_LT(inWindow.bottom(), paneTop) << i;
            EXPECT_GE(charts[i]->height(), sized[i].height() / 3) << i;
            EXPECT_EQ(charts[i]->width(), sized[i].width()) << i;
        }
        dlg->ShowLogPane(false);
        Pump();
        for (size_t i = 0; i < charts.size(); ++i) EXPECT_EQ(charts[i]->geometry(), sized[i]) << i;
    }
    dlg->resize(852, 440);
    Pump();
    for (size_t i = 0; i < charts.size(); ++i) EXPECT_EQ(charts[i]->geometry(), full[i]) << i;
}

// The language chosen in the window is stored for the next start, with a note; choosing the
// one in use again changes nothing.
TEST_F(ShellTest, TheInterfaceLanguageIsChosenInTheWindowForTheNextStart)
{
    auto dlg = MakeWindow();
    auto* button = dlg->findChild<QToolButton*>(QStringLiteral("LanguageButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->menu(), nullptr);
    QAction* chinese = nullptr;
    for (QAction* a : button->menu()->actions())
        if (a->data().toString() == QStringLiteral("CHS")) chinese = a;
    ASSERT_NE(chinese, nullptr);
    EXPECT_FALSE(chinese->isChecked());
    chinese->trigger();
    ASSERT_NE(AppConfig().GetAttribute("Language"), nullptr);
    EXPECT_STREQ(AppConfig().GetAttribute("Language"), "CHS");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, QString::fromUtf8(LoadStringUtf8(strid::kTheInterfaceLanguageChangesWhen)));
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::English) << "applied at the next start";
    chinese->trigger();
    EXPECT_EQ(Messages().size(), 1u);

    // The next start reads it.
    dlg.reset();
    ASSERT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    LoadSettings();
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);
}
