// Renders the main window with the parameter page to a PNG, connected to an in-process
// simulator: shell_screenshot OUT.png ENG|CHS HOME_DIR [PAGE_BUTTON_ID [log|lost|min|...]]
// ("log" opens the log pane, "lost" drops the link after connecting, "min" shows the window at
// its minimum size; they combine with "+").
#include "tests/support/screenshot_home.h"
#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "sim/module_simulator.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "controls/ui_font.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: shell_screenshot OUT.png ENG|CHS HOME_DIR\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[3]);
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;

    const int port = RegisterInProcessSimulatorPort("sim-shot", hxsim::SimOptions{});
    int rc = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton))) b->click();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        if (argc > 4) {
            if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(QString::fromLocal8Bit(argv[4]).toInt()))) b->click();
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
        }
        const QString mode = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
        if (mode.contains(QStringLiteral("lost"))) {
            WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
            QElapsedTimer waited;
            waited.start();
            while (dlg.Link() == CQMX_Halvex8K_ToolDlg::LinkState::Connected && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (mode.contains(QStringLiteral("min"))) dlg.resize(dlg.minimumSize());
        if (mode.contains(QStringLiteral("log"))) dlg.ShowLogPane(true);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        rc = dlg.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    UnregisterInProcessSimulatorPort(port);
    return rc;
}
