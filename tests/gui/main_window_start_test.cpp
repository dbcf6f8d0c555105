// The window's start: the log holds what the pages said while they were built, and a --port
// that names no port connects nowhere.
#include "gui_test_support.h"

#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/radar_device.h"

#include <QCoreApplication>

using Dlg = CQMX_Halvex8K_ToolDlg;

TEST_F(ShellTest, ASettingCorrectedWhileThePagesAreBuiltReachesTheLog)
{
    // SetUp has already loaded the settings, so the new file counts only after a second
    // LoadSettings, and that has to precede MakeWindow because the pages read the value while they
    // are built.
    WriteSettingsFile("<AppConfig><ObjectInfo RadarDataFPS=\"0\"/></AppConfig>");
    LoadSettings();
    auto dlg = MakeWindow();
    const std::string log = ReadFileText(dlg->LogFile().GetPath());
    EXPECT_NE(log.find("RadarDataFPS 0 is not a usable frame rate"), std::string::npos) << log;
}

TEST_F(ShellTest, ANamedPortThatIsMissingIsAnErrorAndNothingElseIsSelected)
{
    auto dlg = MakeWindow();
    ASSERT_EQ(dlg->Serial().PortNum, m_port) << "the simulator's port is selected first";
    struct Case {
        std::string port;
        bool connects;
    } cases[] = {{"/nonexistent/ttyUSB9", false}, {"", true}, {m_portName, true}};
    // The rows share one window: a missing name is refused, while an empty name and the
    // simulator's own name are accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        m_ui.ClearCalls();
        AppOptions options;
        options.port = c.port;
        options.connect = true;
        EXPECT_EQ(CQMX_Halvex8K_ToolApp::ApplyStartPort(*dlg, options), c.connects);
        Pump();
        if (c.connects) {
            EXPECT_TRUE(Messages().empty());
            dlg->SelectPortNumber(m_port);
            continue;
        }
        // The simulator's port was selected at the start, so -1 shows that a missing name clears
        // the selection instead of falling back to that port.
        EXPECT_EQ(dlg->Serial().PortNum, -1);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].text.indexOf(QString::fromStdString(c.port)), -1) << Messages()[0].text.toStdString();
        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    }
}
