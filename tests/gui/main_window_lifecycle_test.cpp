// The window's start and end: the log holds what the pages said while they were built, a --port
// that names no port connects nowhere, and a shut-down request ends the window whatever is open.
#include "gui_test_support.h"

#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "realtime/sensing_generator_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <memory>

using Dlg = CQMX_Halvex8K_ToolDlg;

TEST_F(ShellTest, ASettingCorrectedWhileThePagesAreBuiltReachesTheLog)
{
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
        EXPECT_EQ(dlg->Serial().PortNum, -1);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_NE(Messages()[0].text.indexOf(QString::fromStdString(c.port)), -1) << Messages()[0].text.toStdString();
        EXPECT_FALSE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
    }
}

namespace {

// A dialog that refuses both Escape and closing, as a dialog does while its work runs.
class StubbornDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

}  // namespace

// A shut-down request while a dialog runs its own loop above the main window (the threshold
// dialog ready or finished, or one that refuses to close) ends the window within a bound, and
// the closing sequence returns the module to function mode.
TEST_F(ShellTest, AShutdownRequestEndsTheWindowWhateverDialogIsOpen)
{
    enum class Kind { Generator,
                      Stubborn };
    for (Kind kind : {Kind::Generator, Kind::Stubborn}) {
        SCOPED_TRACE(kind == Kind::Generator ? "threshold generation" : "stubborn");
        auto dlg = MakeWindow();
        ClickConnect(*dlg);
        Pump();
        ASSERT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
        Dlg* window = dlg.get();
        bool dialogEnded = false;
        bool guardFired = false;
        QTimer::singleShot(0, window, [&, window] {
            std::unique_ptr<QDialog> dialog;
            if (kind == Kind::Generator) {
                auto* generator = new CSensingGeneratorDlg(window);
                generator->m_device = window->Device();
                dialog.reset(generator);
            } else {
                dialog = std::make_unique<StubbornDialog>(window);
                dialog->setModal(true);
            }
            QTimer::singleShot(0, window, [window] { CQMX_Halvex8K_ToolApp::CloseForShutdown(window); });
            // Against a hang of the test only: far beyond the shut-down's own bound.
            QPointer<QDialog> guarded(dialog.get());
            QTimer::singleShot(20000, window, [&guardFired, guarded, window] {
                guardFired = true;
                if (guarded) guarded->done(QDialog::Rejected);
                window->done(QDialog::Rejected);
            });
            if (auto* generator = dynamic_cast<CSensingGeneratorDlg*>(dialog.get())) generator->DoModal();
            else dialog->exec();
            dialogEnded = true;
        });
        dlg->DoModal();
        EXPECT_TRUE(dialogEnded);
        EXPECT_FALSE(guardFired);
        WithSim([](hxsim::ModuleSimulator& sim) {
            EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_FUNCTION));
            EXPECT_FALSE(sim.InCommandMode());
        });
    }
}
