// The main window: connect and disconnect sequences against the in-process simulator, the
// messages they show, page switching, serial settings, resizing and destruction.
#include "gui_test_support.h"

#include "device/appdata/app_settings.h"
#include "controls/digital_edit.h"
#include "device/common/file_utils.h"
#include "firmware/catalogue/local_firmware_scan.h"
#include "params/ui/param_setting_dlg.h"
#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "app/window_size.h"
#include "charts/wave_wnd.h"
#include "controls/dialog_builder.h"
#include "device/radar_catalogue.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/ui_font.h"
#include "controls/ui_seam.h"
#include "firmware/catalogue/version_compare.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

// Expected texts come from the string table, so the tests compare ids and not wording.
QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString ConnectText(Dlg& dlg) { return qobject_cast<QAbstractButton*>(dlg.Item(Dlg::kConnectButton))->text(); }

int Count(const std::vector<uint16_t>& codes, uint16_t code) { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

}  // namespace

TEST_F(ShellTest, ConnectOpensReadsParametersAndLeavesTheModuleInDataTransferMode)
{
    WithSim([](hxsim::ModuleSimulator& sim) {
        sim.SetParam(PARAM_DETECT_RANGE_MAX, 60);
        sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3, 100000);  // 50 dB
    });
    auto dlg = MakeWindow();
    ASSERT_EQ(dlg->Serial().PortNum, m_port);
    auto* gateList = DlgItemAs<QComboBox>(&dlg->CapturePage(), CDataProcessDlg::kGateList);
    ASSERT_NE(gateList, nullptr);
    gateList->setCurrentIndex(3);
    ClickConnect(*dlg);

    // Open (command mode, version, serial number), the chunked read without a bracket of
    // its own, the data transfer mode write, command mode left.
    const std::vector<uint16_t> codes = CommandCodes();
    ASSERT_GE(codes.size(), 6u);
    EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
    EXPECT_EQ(Count(codes, RADAR_CMD_ENTER_CMD_MODE), 1) << "the read runs inside the open's command mode";
    EXPECT_EQ(Count(codes, RADAR_CMD_READ_FW_VERSION), 1);
    EXPECT_EQ(Count(codes, RADAR_CMD_READ_SERIAL_NUMBER), 1);
    EXPECT_EQ(Count(codes, RADAR_CMD_READ_PARAM), 4) << "51 ids in chunks of 13";
    const std::vector<uint16_t> tail(codes.end() - 2, codes.end());
    EXPECT_EQ(tail, (std::vector<uint16_t>{RADAR_CMD_SET_FUNCTION_MODE, RADAR_CMD_LEAVE_CMD_MODE}));
    WithSim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER));
        EXPECT_FALSE(sim.InCommandMode());
    });

    // The record and every page follow the module.
    EXPECT_DOUBLE_EQ(dlg->Record().DetectRangeMax, 6.0);
    EXPECT_EQ(dlg->ParamPage().Edit(CParamSettingDlg::kRangeEdit)->text(), QStringLiteral("6"));
    EXPECT_EQ(dlg->ParamPage().Edit(CParamSettingDlg::kTriggerFirst + 3)->text(), QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(dlg->RealtimePage().AppliedRecord().TriggerGateThreshold[3], 50.0);
    // The charts draw the module's thresholds: the realtime page's per gate, the capture
    // page's for its chosen gate.
    CWaveBuffer& realtimeThresholds = dlg->RealtimePage().Chart(CObjectInfoDlg::kMovingChart)->WaveBuffer(1);
    const int64_t gates = realtimeThresholds.GetHistoryLength();
    ASSERT_GE(gates, 16);
    double shown = 0.0;
    ASSERT_TRUE(realtimeThresholds.GetHistorySample(gates - 16 + 3, &shown));
    EXPECT_DOUBLE_EQ(shown, 50.0);
    ASSERT_EQ(dlg->CapturePage().GateChoice(), 3);
    ASSERT_TRUE(dlg->CapturePage().Chart(0)->WaveBuffer(1).GetHistorySample(0, &shown));
    EXPECT_DOUBLE_EQ(shown, 50.0);

    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(m_ui.CallsOf(CScriptedUiServices::CallKind::BeginWaitCursor).size(), 1u);
    EXPECT_EQ(m_ui.WaitCursorDepth(), 0);
    ASSERT_NE(AppConfig().GetAttribute("BaudRate"), nullptr);
    EXPECT_STREQ(AppConfig().GetAttribute("BaudRate"), "115200");

    // The library's report reaches the controls through the UI thread's queue.
    EXPECT_EQ(ConnectText(*dlg), Str(strid::kConnect)) << "not before the queued report ran";
    Pump();
    EXPECT_EQ(ConnectText(*dlg), Str(strid::kDisconn));
    // Version and serial number once, in the status panel (the template's label stays hidden).
    EXPECT_TRUE(dlg->Item(Dlg::kVersionLabel)->isHidden());
    EXPECT_TRUE(dlg->StatusText().endsWith(QStringLiteral("\nv1.2.0, SN HX8K-000123"))) << dlg->StatusText().toStdString();
}

// A failed read is no reason to give up the connection: the log gets a line, the record keeps its
// values and the window still switches the module to data transfer mode.
TEST_F(ShellTest, FailedParameterReadOnConnectIsOnlyLoggedAndKeepsTheRecord)
{
    WithSim([](hxsim::ModuleSimulator& sim) {
        // Had this value arrived, the range would show 6, so the 10.5 expected below proves that
        // the record was left as it was.
        sim.SetParam(PARAM_DETECT_RANGE_MAX, 60);
        sim.Faults().failReadChunk = 1;
    });
    auto dlg = MakeWindow();
    const std::string logPath = dlg->LogFile().GetPath();
    ClickConnect(*dlg);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    EXPECT_DOUBLE_EQ(dlg->Record().DetectRangeMax, 10.5);
    EXPECT_EQ(dlg->ParamPage().Edit(CParamSettingDlg::kRangeEdit)->text(), QStringLiteral("10.5"));
    EXPECT_EQ(CommandCodes().back(), RADAR_CMD_LEAVE_CMD_MODE) << "the sequence goes on to the data transfer mode";
    WithSim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER));
    });
    // The window still has the log open here, so the check also relies on lines reaching the file
    // as they are logged and not at closing.
    const std::string log = ReadFileText(logPath);
    EXPECT_NE(log.find("ReadSetting_RadarOperatorConfig, result: Failed.\r\n"), std::string::npos) << log;
}

TEST_F(ShellTest, RefusedDataTransferModeIsReportedAndThePortStaysOpen)
{
    WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 60); });
    auto dlg = MakeWindow();
    // The module stops answering once the parameters are shown, that is right before the
    // data transfer mode write.
    QObject::connect(dlg->ParamPage().Edit(CParamSettingDlg::kRangeEdit), &QLineEdit::textChanged, [this] {
        WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    });
    ClickConnect(*dlg);

    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, Str(strid::kFailedToSetDataTransfer));
    EXPECT_TRUE(messages[0].text.endsWith(QLatin1Char(' '))) << "the text keeps its trailing blank";
    EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
    EXPECT_EQ(messages[0].style, static_cast<uint32_t>(HX_MB_ICONERROR));
    EXPECT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    EXPECT_DOUBLE_EQ(dlg->Record().DetectRangeMax, 6.0) << "the read before it succeeded";
    const std::vector<uint16_t> codes = CommandCodes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], RADAR_CMD_SET_FUNCTION_MODE);
    EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE) << "command mode is left whatever the first call gave";
    EXPECT_EQ(m_ui.WaitCursorDepth(), 0);
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
}

TEST_F(ShellTest, ConnectFailuresShowTheirMessageAndLeaveThePortClosed)
{
    struct Case {
        const char* name;
        bool listPort;
        bool removePortBeforeConnect;
        int messageId;
    } cases[] = {
        {"no port listed", false, false, 10102},
        {"port vanished after the list was made", true, true, 10104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.ClearCalls();
        auto dlg = MakeWindow(c.listPort);
        EXPECT_EQ(dlg->Serial().PortNum, c.listPort ? m_port : -1);
        if (c.removePortBeforeConnect) {
            UnregisterInProcessSimulatorPort(m_port);
            m_port = 0;
        }
        ClickConnect(*dlg);
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(Str(c.messageId))) << messages[0].text.toStdString();
        EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
        EXPECT_EQ(messages[0].style, static_cast<uint32_t>(HX_MB_ICONERROR | HX_MB_TOPMOST));
        EXPECT_EQ(messages[0].owner, dlg.get());
        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        EXPECT_EQ(m_ui.WaitCursorDepth(), 0);
        Pump();
        EXPECT_EQ(ConnectText(*dlg), Str(strid::kConnect));
        EXPECT_STREQ(AppConfig().GetAttribute("BaudRate"), "115200") << "stored at every attempt";
    }
}

TEST_F(ShellTest, ConnectWhileConnectedDisconnectsAndReportsARefusedFunctionModeOnce)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "function mode refused" : "function mode accepted");
        m_ui.ClearCalls();
        WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
        auto dlg = MakeWindow();
        ClickConnect(*dlg);
        Pump();
        ASSERT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        ClearCommands();
        WithSim([refuse](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = refuse; });

        ClickConnect(*dlg);

        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device())) << "closed whatever the module answered";
        const auto messages = Messages();
        if (refuse) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, Str(strid::kFailedToSetFunctionMode));
            EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
            EXPECT_EQ(messages[0].style, static_cast<uint32_t>(HX_MB_ICONERROR));
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(CommandCodes(), (std::vector<uint16_t>{RADAR_CMD_ENTER_CMD_MODE, RADAR_CMD_SET_FUNCTION_MODE,
                                                             RADAR_CMD_LEAVE_CMD_MODE}));
            WithSim([](hxsim::ModuleSimulator& sim) {
                EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_FUNCTION));
            });
        }
        Pump();
        EXPECT_EQ(ConnectText(*dlg), Str(strid::kConnect));
        EXPECT_TRUE(dlg->Item(Dlg::kVersionLabel)->isHidden());
        dlg.reset();
    }
}

TEST_F(ShellTest, UpdateFirmwarePageEndsTheConnectionSilentlyAndDisablesConnect)
{
    // A refused function-mode write is not reported here either; the port closes all the same.
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "function mode refused" : "function mode accepted");
        m_ui.ClearCalls();
        WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
        auto dlg = MakeWindow();
        ClickConnect(*dlg);
        Pump();
        ASSERT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        ClearCommands();
        WithSim([refuse](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = refuse; });

        qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kFirmwarePageButton))->click();
        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        const std::vector<uint16_t> codes = CommandCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
        EXPECT_EQ(Count(codes, RADAR_CMD_SET_FUNCTION_MODE), 1);
        EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE);
        if (!refuse) {
            EXPECT_EQ(codes, (std::vector<uint16_t>{RADAR_CMD_ENTER_CMD_MODE, RADAR_CMD_SET_FUNCTION_MODE, RADAR_CMD_LEAVE_CMD_MODE}));
            WithSim([](hxsim::ModuleSimulator& sim) { EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_FUNCTION)); });
        }
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kConnectButton))->isEnabled());
        EXPECT_FALSE(dlg->DownloadPage().isHidden());
        EXPECT_TRUE(dlg->ParamPage().isHidden());
        EXPECT_TRUE(Messages().empty());
        Pump();
        EXPECT_EQ(ConnectText(*dlg), Str(strid::kConnect));
    }
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });

    auto dlg = MakeWindow();
    auto* connect = qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kConnectButton));
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kFirmwarePageButton))->click();
    EXPECT_FALSE(connect->isEnabled()) << "also when nothing was connected";

    struct Case {
        int button;
        QWidget* page;
    } cases[] = {{Dlg::kRealtimePageButton, &dlg->RealtimePage()},
                 {Dlg::kCapturePageButton, &dlg->CapturePage()},
                 {Dlg::kParamPageButton, &dlg->ParamPage()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kFirmwarePageButton))->click();
        qobject_cast<QAbstractButton*>(dlg->Item(c.button))->click();
        EXPECT_TRUE(connect->isEnabled());
        EXPECT_FALSE(c.page->isHidden());
        EXPECT_TRUE(dlg->DownloadPage().isHidden());
    }
}

TEST_F(ShellTest, LostLinkIsReportedThroughTheUiThread)
{
    auto dlg = MakeWindow();
    ClickConnect(*dlg);
    Pump();
    ASSERT_EQ(ConnectText(*dlg), Str(strid::kDisconn));
    dlg->show();
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kRealtimePageButton))->click();
    ASSERT_TRUE(PumpUntil([&] { return dlg->RealtimePage().RecordsDecoded() > 0; }));
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
    EXPECT_TRUE(PumpUntil([&] { return ConnectText(*dlg) == Str(strid::kConnect); }));
    EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    EXPECT_TRUE(dlg->Item(Dlg::kVersionLabel)->isHidden());
    EXPECT_FALSE(dlg->RealtimePage().IsRunning()) << "the stream ended with the link";
    EXPECT_TRUE(dlg->RealtimePage().ShowsLinkLost());
    EXPECT_TRUE(Messages().empty());
}

// The user's Disconnect while the realtime page streams is no lost link: the page stops as
// Pause stops it and says nothing of a loss.
TEST_F(ShellTest, DisconnectWhileStreamingIsNoLostLink)
{
    auto dlg = MakeWindow();
    ClickConnect(*dlg);
    Pump();
    dlg->show();
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kRealtimePageButton))->click();
    ASSERT_TRUE(PumpUntil([&] { return dlg->RealtimePage().RecordsDecoded() > 0; }));
    ClickConnect(*dlg);
    Pump();
    EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    EXPECT_FALSE(dlg->RealtimePage().IsRunning());
    EXPECT_FALSE(dlg->RealtimePage().ShowsLinkLost());
    EXPECT_EQ(dlg->RealtimePage().LinkLostAtMs(), 0);
    EXPECT_EQ(dlg->Link(), Dlg::LinkState::Disconnected);
}

// Settings travel from the file through the window to the firmware page, and an edited baud rate
// travels back to the settings tree.
TEST_F(ShellTest, SerialSettingsComeFromTheSettingsFileAndReachTheFirmwarePage)
{
    struct Case {
        const char* attributes;
        // Missing, empty and non-numeric attributes give the defaults: BaudRate="" becomes 115200
        // and ParityMode="x" becomes 0, while ByteSize="7" beside them is still taken.
        SerialSetting expected;
        uint32_t dataType;
    } cases[] = {
        {"", {0, 115200, 8, 0, 0}, 0},
        {R"(BaudRate="256000" ByteSize="8" ParityMode="2" StopBits="1" DataType="3")", {0, 256000, 8, 2, 1}, 3},
        {R"(BaudRate="" ByteSize="7" ParityMode="x")", {0, 115200, 7, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        WriteSettingsFile(std::string("<?xml version=\"1.0\"?>\n<AppConfig ") + c.attributes + "/>\n");
        LoadSettings();
        auto dlg = MakeWindow();
        SerialSetting expected = c.expected;
        // The table holds 0 for the port, because its number is known only once the simulator is
        // registered.
        expected.PortNum = m_port;
        EXPECT_EQ(dlg->Serial(), expected);
        EXPECT_EQ(dlg->DownloadPage().GetSerialSetting(), expected);
        EXPECT_EQ(dlg->Record().DataType, c.dataType);
        auto* baud = qobject_cast<QLineEdit*>(dlg->Item(Dlg::kBaudEdit));
        EXPECT_EQ(baud->text(), QString::number(expected.BaudRate));

        // An edit of the baud rate reaches the firmware page at once, the settings tree only
        // at the next connect attempt or at destruction.
        const char* before = AppConfig().GetAttribute("BaudRate");
        // Kept as a copy so that it can be compared after the edit. A missing attribute counts as
        // empty text, which lets the first row pass through the same comparison.
        const std::string stored = before ? before : "";
        baud->setText(QStringLiteral("9600"));
        EXPECT_EQ(dlg->Serial().BaudRate, 9600u);
        EXPECT_EQ(dlg->DownloadPage().GetSerialSetting().BaudRate, 9600u);
        const char* after = AppConfig().GetAttribute("BaudRate");
        EXPECT_EQ(after ? std::string(after) : std::string(), stored);
        // Destroying the window is what writes the edited rate into the tree here, since no
        // connect was attempted.
        dlg.reset();
        EXPECT_STREQ(AppConfig().GetAttribute("BaudRate"), "9600");
    }
}

TEST_F(ShellTest, NewerLocalFirmwareIsAnnouncedAfterConnecting)
{
    std::filesystem::create_directories(Home() / "Firmware");
    for (const char* name : {"HX8K_v1.1.0.bin", "HX8K_v1.3.0.bin", "HX8K_v1.2.5.bin", "notes_v9.txt", "image.bin"})
        WriteFileText(Home() / "Firmware" / name, "x");
    auto dlg = MakeWindow();
    ClickConnect(*dlg);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::asprintf(LoadStringUtf8(strid::kNewVersionIsAvailablePlease), "v1.3.0"));
    EXPECT_EQ(messages[0].captionId, HX_CAPTION_NOTE);
    EXPECT_EQ(messages[0].style, static_cast<uint32_t>(HX_MB_ICONINFORMATION));
    EXPECT_TRUE(dlg->DownloadPage().ImagePath().endsWith(QStringLiteral("HX8K_v1.3.0.bin")));
}

TEST(LocalFirmwareScan, VersionComparisonAndNewestImage)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
        int parsed;
    } cases[] = {
        {"v1.3.0", "v1.2.0", 1, 1},
        {"v1.2.0", "v1.2.0", 0, 1},
        {"V1.10", "v1.9", 1, 1},
        {"1.2", "v1.2.0", 0, 1},
        {"v1.2", "v1.2.1", -1, 1},
        {"v1.x", "v1.0", 0, 0},
        {"", "v1.0", 0, 0},
        {"v1..2", "v1.0", 0, 0},
        {"v99999999999", "v1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        int parsed = -1;
        const int r = QMX_Upgrade_CompareVersion(c.a, c.b, &parsed);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(parsed, c.parsed);
    }
    EXPECT_EQ(QMX_Upgrade_CompareVersion(nullptr, "v1", nullptr), 0);
    LocalFirmwareMatch match;
    EXPECT_FALSE(FindNewerFirmwareInFolder("/nonexistent-folder-for-test", "v1.0.0", &match));
}

TEST_F(ShellTest, ResizeScalesThePagesByTheSmallerFactorAndMinimisingChangesNothing)
{
    auto dlg = MakeWindow();
    dlg->show();
    Pump();
    const QSize design = dlg->size();
    ASSERT_EQ(design, QSize(852, 440));
    struct Case {
        int width, height;
        double scale;
    } cases[] = {{1704, 880, 2.0}, {1704, 660, 1.5}, {852, 440, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        dlg->resize(c.width, c.height);
        Pump();
        EXPECT_DOUBLE_EQ(dlg->ScaleFactor(), c.scale);
        EXPECT_DOUBLE_EQ(dlg->RealtimePage().ScaleFactor(), c.scale);
        EXPECT_DOUBLE_EQ(dlg->CapturePage().ScaleFactor(), c.scale);
        EXPECT_DOUBLE_EQ(dlg->RealtimePage().TextFont().pointSizeF(), 8.0 * c.scale);
        EXPECT_EQ(dlg->RealtimePage().TextFont().family(), InterfaceFont(8).family());
        EXPECT_EQ(dlg->RealtimePage().TextFont().weight(), QFont::Normal);
        // The charts are laid out again at the new scale (a 50 px value axis at scale 1).
        EXPECT_EQ(dlg->RealtimePage().Chart(CObjectInfoDlg::kRangeChart)->m_axes[WAVE_AXIS_LEFT].thickness, static_cast<int>(50 * c.scale));
        EXPECT_EQ(dlg->CapturePage().Chart(2)->m_axes[WAVE_AXIS_LEFT].thickness, static_cast<int>(50 * c.scale));
        EXPECT_EQ(dlg->ParamPage().width(), static_cast<int>(680 * c.width / 852.0));
    }
    dlg->resize(1704, 880);
    Pump();
    const QFont font = dlg->RealtimePage().TextFont();
    dlg->showMinimized();
    Pump();
    EXPECT_DOUBLE_EQ(dlg->ScaleFactor(), 2.0);
    EXPECT_EQ(dlg->RealtimePage().Chart(CObjectInfoDlg::kRangeChart)->m_axes[WAVE_AXIS_LEFT].thickness, 100);
    EXPECT_EQ(dlg->RealtimePage().TextFont(), font);
}

// A plain QDialog closes on Escape and presses its default button on Enter; this window has to do
// neither, or a stray key would end it or open the port.
TEST_F(ShellTest, EnterAndEscapeDoNotEndTheWindow)
{
    auto dlg = MakeWindow();
    dlg->show();
    Pump();
    EXPECT_TRUE(dlg->windowTitle().startsWith(QStringLiteral("QMX_Halvex8K_Tool(v"))) << dlg->windowTitle().toStdString();
    EXPECT_TRUE(dlg->Item(Dlg::kPagePlaceholder)->isHidden());
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // Sent straight to the window, so the test does not depend on which control has the focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg.get(), &press);
        Pump();
        EXPECT_TRUE(dlg->isVisible()) << key;
        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device())) << "Connect is not the default button";
    }
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ShellTest, DestructionReturnsTheModuleToFunctionModeAndSavesEveryPage)
{
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "function mode refused" : "function mode accepted");
        m_ui.ClearCalls();
        WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
        auto dlg = MakeWindow();
        ClickConnect(*dlg);
        Pump();
        ASSERT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        const std::string logPath = dlg->LogFile().GetPath();
        ASSERT_TRUE(dlg->LogFile().IsOpen());
        TypeAndLeave(dlg->ParamPage().Edit(CParamSettingDlg::kRangeEdit), refuse ? QStringLiteral("8.5") : QStringLiteral("10.5"));
        qobject_cast<QLineEdit*>(dlg->Item(Dlg::kBaudEdit))->setText(refuse ? QStringLiteral("9600") : QStringLiteral("115200"));
        ClearCommands();
        WithSim([refuse](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = refuse; });
        if (refuse) m_ui.QueueMessageAnswer(1);  // Discard the unwritten 8.5 m (10.5 is the module's)
        dlg->close();  // the window's close button: the dialog ends
        dlg->DestroyWindowSequence();
        const std::vector<uint16_t> codes = CommandCodes();
        if (refuse) {
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(Count(codes, RADAR_CMD_SET_FUNCTION_MODE), 1);
            EXPECT_EQ(codes.back(), RADAR_CMD_LEAVE_CMD_MODE);
        } else {
            EXPECT_EQ(codes, (std::vector<uint16_t>{RADAR_CMD_ENTER_CMD_MODE, RADAR_CMD_SET_FUNCTION_MODE, RADAR_CMD_LEAVE_CMD_MODE}));
            WithSim([](hxsim::ModuleSimulator& sim) { EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_FUNCTION)); });
        }
        EXPECT_EQ(dlg->Device(), nullptr);
        EXPECT_FALSE(dlg->LogFile().IsOpen());
        EXPECT_FALSE(AppConfig().FindChild("ParamSetting").IsEmpty());
        EXPECT_STREQ(AppConfig().FindChild("ParamSetting").GetAttribute("DetectRangeMax"), refuse ? "8.5" : "10.5");
        EXPECT_STREQ(AppConfig().GetAttribute("BaudRate"), refuse ? "9600" : "115200");
        dlg.reset();  // the sequence runs once
        const std::string log = ReadFileText(logPath);
        const size_t read = log.find("ReadSetting_RadarOperatorConfig, result: Success\r\n");
        EXPECT_NE(read, std::string::npos) << log;
        EXPECT_NE(log.find(" closed.", read), std::string::npos) << "the port closed before the log " << log;
        // Only the question before the unwritten value goes: a refused write at destruction is
        // not reported.
        ASSERT_EQ(Messages().size(), refuse ? 1u : 0u);
        if (refuse) {
            EXPECT_EQ(Messages()[0].buttons.size(), 3);
        }
    }
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
}

TEST_F(ShellTest, BaudRateEditIsReadAsASigned32BitNumber)
{
    struct Case {
        const char* text;
        uint32_t baud;
    } cases[] = {
        {"9600", 9600u},
        {"256000", 256000u},
        {"", 0u},
        {"2147483647", 2147483647u},
        {"2147483648", 0u},
        {"99999999999", 0u},
    };
    auto dlg = MakeWindow();
    auto* baud = qobject_cast<QLineEdit*>(dlg->Item(Dlg::kBaudEdit));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        baud->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(dlg->Serial().BaudRate, c.baud);
        EXPECT_EQ(dlg->DownloadPage().GetSerialSetting().BaudRate, c.baud);
    }
}

TEST_F(ShellTest, ShutdownRequestClosesAnOpenMessageBoxAndThenTheWindow)
{
    auto dlg = MakeWindow();
    dlg->show();
    Pump();
    // Declared after dlg and so destroyed before it; in the other order the parent window would
    // delete a box that lives on the stack.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), QStringLiteral("text"), QMessageBox::Ok, dlg.get());
    Dlg* window = dlg.get();
    // exec() blocks, so the request is queued first and runs inside the box's own event loop.
    QTimer::singleShot(0, window, [window] { CQMX_Halvex8K_ToolApp::CloseForShutdown(window); });
    box.exec();  // ends through the request above
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

// An unwritable program folder is told once in the run's log, as one line.
TEST_F(ShellTest, FolderFallBackNoticeIsLoggedOnce)
{
    const std::filesystem::path data = Home() / "user-data";
    // A path below a regular file can't be created whatever the user's rights are, so the folder
    // fails for an administrator as well.
    WriteFileText(Home() / "blocker", "a file where a folder should be");
    const QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    // Keeps data written below this variable's folder inside the test's own folder, which TearDown
    // deletes.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.string()));
    SetProgramHome((Home() / "blocker" / "home").string());
    std::string log;
    {
        auto dlg = MakeWindow();
        const std::string logPath = dlg->LogFile().GetPath();
        // Ends the window before the log is read, so lines written at closing are counted too.
        dlg.reset();
        log = ReadFileText(logPath);
    }
    // A null value means the variable was not set, which differs from set but empty; each state is
    // restored as it was, since the environment is shared with later tests.
    if (savedXdg.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", savedXdg);
    size_t count = 0;
    for (size_t at = log.find("is not writable"); at != std::string::npos; at = log.find("is not writable", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
    // A notice that brought its own line end in addition to the log's would leave an empty line
    // here.
    EXPECT_EQ(log.find("\r\n\r\n"), std::string::npos) << log;
}

// The first size fits the screen's free area (a scaled design size can exceed it), by one
// factor for both sides and never below the smallest size at which texts read; the window
// cannot be made smaller than that.
TEST_F(ShellTest, TheFirstSizeFitsTheScreenAndTheWindowHasAMinimum)
{
    const QSize design(852, 440);
    const QMargins frame(8, 32, 8, 8);
    struct Case {
        QRect available;
        QSize expected;
    } cases[] = {
        {QRect(0, 0, 1920, 1040), QSize(852, 440)},  // room enough: the design size
        {QRect(0, 0, 800, 500), QSize(784, 404)},  // 1600 x 1000 at scale 2: 784 / 852 = 0.920
        {QRect(0, 0, 868, 480), QSize(852, 440)},  // exactly the frame's room
        {QRect(0, 0, 867, 480), QSize(851, 439)},
        {QRect(0, 0, 400, 300), QSize(639, 330)},  // smaller than the minimum: the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available.width());
        EXPECT_EQ(mainwnd::FirstWindowSize(design, c.available, frame), c.expected);
    }
    EXPECT_EQ(mainwnd::MinimumWindowSize(design), QSize(639, 330));
    auto dlg = MakeWindow();
    EXPECT_EQ(dlg->minimumSize(), QSize(639, 330));
    dlg->show();
    dlg->resize(200, 150);
    Pump();
    EXPECT_EQ(dlg->size(), QSize(639, 330));
}
