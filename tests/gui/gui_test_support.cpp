/*
 * Builds and tears down the surroundings of a window test and drives the window from the test's
 * own thread. SetUp points the program at a fresh temporary folder, loads the settings, installs
 * the scripted UI and registers a simulated port; TearDown undoes this. Reports from the device
 * are queued for the UI thread, so tests call Pump or PumpUntil before they look at the controls.
 */
#include "gui_test_support.h"

#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "device/common/serial_ports.h"
#include "resources/ui_language.h"
#include "controls/xedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QThread>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// Counts across the tests of one process, so the port names differ: sim-gui-1, sim-gui-2 and so
// on.
int g_portCounter = 0;

}  // namespace

void ShellTest::SetUp()
{
    std::random_device rd;
    m_home = std::filesystem::temp_directory_path() / ("hx_shell_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_home);
    // Has to come before LoadSettings, which would otherwise work on another folder.
    SetProgramHome(m_home.string());
    SetProcessPreferredUILanguages({"en-US"});
    LoadSettings();
    m_scope = std::make_unique<CScopedUiServices>(&m_ui);
    m_portName = "sim-gui-" + std::to_string(++g_portCounter);
    m_port = RegisterInProcessSimulatorPort(m_portName, hxsim::SimOptions{});
    ASSERT_GT(m_port, 0);
}

void ShellTest::TearDown()
{
    // Delivers reports still queued while the scripted UI is in place to receive them.
    Pump();
    if (m_port > 0) UnregisterInProcessSimulatorPort(m_port);
    m_scope.reset();
    SetProgramHome("");
    SetProcessPreferredUILanguages({"en-US"});
    std::error_code ec;
    // The error_code overload keeps a failed delete from throwing out of TearDown.
    std::filesystem::remove_all(m_home, ec);
}

void ShellTest::WriteSettingsFile(const std::string& xml) { WriteFileText(m_home / "appConfig.xml", xml); }

void ShellTest::LoadSettings() { LoadAppSettings(); }

XMLNode ShellTest::AppConfig() { return GetAppConfigNode(); }

std::unique_ptr<CQMX_Halvex8K_ToolDlg> ShellTest::MakeWindow(bool withPort)
{
    auto dlg = std::make_unique<CQMX_Halvex8K_ToolDlg>();
    // Copied, so the enumerator keeps this number when a test sets m_port to 0.
    const int port = m_port;
    dlg->SetPortEnumerator([port, withPort] {
        std::vector<SerialPortEntry> ports;
        if (!withPort) return ports;
        for (const SerialPortEntry& e : EnumerateSerialPorts())
            if (e.number == port) ports.push_back(e);
        return ports;
    });
    EXPECT_TRUE(dlg->Create());
    return dlg;
}

void ShellTest::ClickConnect(CQMX_Halvex8K_ToolDlg& dlg)
{
    auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton));
    ASSERT_NE(b, nullptr);
    b->click();
}

void ShellTest::Pump()
{
    // Handlers may post further work, which a later round picks up.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

bool ShellTest::PumpUntil(const std::function<bool()>& done)
{
    // A deadline only against a hang; nothing is asserted about how long it took.
    for (int i = 0; i < 3000 && !done(); ++i) {
        Pump();
        // 3000 rounds of 10 ms give at least 30 seconds.
        QThread::msleep(10);
    }
    return done();
}

void ShellTest::WithSim(const std::function<void(hxsim::ModuleSimulator&)>& fn)
{
    ASSERT_TRUE(WithInProcessSimulator(m_port, fn));
}

std::vector<uint16_t> ShellTest::CommandCodes()
{
    std::vector<uint16_t> codes;
    WithInProcessSimulator(m_port, [&](hxsim::ModuleSimulator& sim) {
        for (const hxsim::ReceivedCommand& c : sim.ReceivedCommands()) codes.push_back(c.code);
    });
    return codes;
}

void ShellTest::ClearCommands()
{
    WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& sim) { sim.ClearReceivedCommands(); });
}

void TypeAndLeave(CXEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->clear();
    for (QChar c : text) edit->TypeChar(c.unicode());
    edit->HandleFocusLoss();
}

std::string ReadFileText(const std::filesystem::path& p)
{
    // Binary mode keeps "\r\n" as written; a file that can't be opened reads as empty text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileText(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}
