// The window's own shutdown path (as a termination signal takes it) while the threshold
// generation runs from the realtime page: the dialog ends with its worker stopped, the stream is
// not started again, and the window's closing sequence returns the module to function mode.
#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "controls/scripted_ui_services.h"
#include "controls/ui_seam.h"
#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "device/radar_catalogue.h"
#include "realtime/object_info_dlg.h"
#include "realtime/sensing_generator_dlg.h"
#include "resources/ui_language.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim_device.h"
#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives a real window against an in-process module and ends it through CloseForShutdown while a
// generation worker is busy. The click on the page's button calls the injected runner, which opens
// the dialog, starts the worker, asks for the shutdown and pumps events until the dialog finishes.
// The module is then inspected twice, once with the window hidden but alive and once after its
// destruction, since the return to function mode belongs to that last step.
TEST(ShutdownWithWindow, GenerationRunningWhenTheWindowIsClosedForShutdown)
{
    TempFolder home;
    SetProgramHome(home.Path().string());
    LoadAppSettings();
    SetProcessPreferredUILanguages({"en-US"});
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);
    hxsim::SimOptions options;
    options.scenePerson = false;
    // The generation has to be still running when CloseForShutdown is called a few statements
    // after the start click; a very short one could end by itself and prove nothing about stopping
    // the worker.
    options.generationMs = 4000;
    const int port = RegisterInProcessSimulatorPort("sim-rt-shutdown", options);
    ASSERT_GT(port, 0);
    {
        auto window = std::make_unique<CQMX_Halvex8K_ToolDlg>();
        ASSERT_TRUE(window->Create());
        ASSERT_TRUE(window->SelectPortNumber(port));
        window->show();
        qobject_cast<QAbstractButton*>(window->Item(CQMX_Halvex8K_ToolDlg::kConnectButton))->click();
        qobject_cast<QAbstractButton*>(window->Item(CQMX_Halvex8K_ToolDlg::kRealtimePageButton))->click();
        CObjectInfoDlg& page = window->RealtimePage();
        ASSERT_TRUE(PumpUntil([&] { return page.IsRunning(); }));

        bool ended = false, workerStopped = false;
        // The runner captures locals by reference. That holds because it runs inside the click
        // below, which returns only after the runner has, so both flags are set before they are
        // checked.
        page.SetGenerationDialogRunner([&](CSensingGeneratorDlg& d) {
            // Connected before Open, so that no finished signal can be missed.
            QSignalSpy finished(&d, &QDialog::finished);
            d.Open();
            d.findChild<QPushButton*>("3510")->click();
            EXPECT_TRUE(d.IsRunning());
            CQMX_Halvex8K_ToolApp::CloseForShutdown(window.get());
            ended = PumpUntil([&] { return finished.count() == 1; });
            workerStopped = !d.IsRunning();
            return HX_IDCANCEL;
        });
        qobject_cast<QPushButton*>(page.findChild<QPushButton*>("3005"))->click();
        EXPECT_TRUE(ended);
        EXPECT_TRUE(workerStopped);
        EXPECT_FALSE(page.IsRunning()) << "the stream is not started again";
        EXPECT_FALSE(window->isVisible());
        WithInProcessSimulator(port, [](hxsim::ModuleSimulator& m) { EXPECT_FALSE(m.InCommandMode()); });
        // Destroyed explicitly so that the checks below see the module as the closing sequence
        // left it.
        window.reset();  // the closing sequence
    }
    WithInProcessSimulator(port, [](hxsim::ModuleSimulator& m) {
        EXPECT_EQ(m.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_FUNCTION));
        EXPECT_FALSE(m.InCommandMode());
    });
    // The port goes last: the window using it is gone and the module has been inspected through
    // it.
    UnregisterInProcessSimulatorPort(port);
    SetProgramHome("");
}

}  // namespace
