// Renders the main window on the capture page to PNG, against an in-process simulator: while a
// recording runs, after the recorded file was loaded back (with a slice shorter than the file,
// and the charts used once), and after the link was lost during a recording.
// Usage: capture_page_screenshot OUT_PREFIX ENG|CHS HOME_DIR [SCALE]  (writes
// OUT_PREFIX_recording.png, OUT_PREFIX_replay.png and OUT_PREFIX_lost.png; SCALE 2 renders the
// window at twice its design size)
#include "tests/support/screenshot_home.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/appdata/app_settings.h"
#include "capture/data_process_dlg.h"
#include "device/common/file_utils.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/radar_device.h"
#include "controls/scripted_ui_services.h"
#include "controls/ui_font.h"
#include "charts/wave_wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>

namespace {

void PumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Click(CQMX_Halvex8K_ToolDlg& dlg, int id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(id))) b->click();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: capture_page_screenshot OUT_PREFIX ENG|CHS HOME_DIR\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[3]);
    const double scale = argc > 4 ? std::atof(argv[4]) : 1.0;
    QDir(home).removeRecursively();
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);

    hxsim::SimOptions options;
    options.frameRateHz = 20;
    const int port = RegisterInProcessSimulatorPort("sim-shot", options);
    int rc = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        if (scale > 1.0) dlg.resize(static_cast<int>(852 * scale), static_cast<int>(440 * scale));
        Click(dlg, CQMX_Halvex8K_ToolDlg::kConnectButton);
        PumpFor(200);
        Click(dlg, CQMX_Halvex8K_ToolDlg::kCapturePageButton);
        PumpFor(8000);  // the simulated person walks in after 8 s
        CDataProcessDlg& page = dlg.CapturePage();
        if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4011"))) b->click();
        PumpFor(4000);
        rc |= dlg.grab().save(prefix + QStringLiteral("_recording.png")) ? 0 : 1;
        if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4011"))) b->click();
        PumpFor(300);
        const std::vector<std::string> files = page.RecordedFiles();
        if (!files.empty()) {
            // A slice of 10 s: the 4 s recording at 20 reports a second is longer than that.
            if (auto* e = page.findChild<QLineEdit*>(QStringLiteral("4003"))) e->setText(QStringLiteral("10"));
            ui.QueueDialogAnswer(QString::fromStdString(files.front()));
            if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4012"))) b->click();
            for (int i = 0; i < 100 && page.IsCapturing(); ++i) PumpFor(50);
            PumpFor(300);
            CWaveWnd* chart = page.Chart(0);
            const QPointF at(chart->m_plotRect.left + 10, chart->m_plotRect.top + 10);
            QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &press);
            QApplication::sendEvent(chart, &release);
            PumpFor(300);
        }
        rc |= dlg.grab().save(prefix + QStringLiteral("_replay.png")) ? 0 : 1;
        if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4011"))) b->click();
        PumpFor(2000);
        WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
        for (int i = 0; i < 100 && page.IsCapturing(); ++i) PumpFor(50);
        PumpFor(500);
        rc |= dlg.grab().save(prefix + QStringLiteral("_lost.png")) ? 0 : 1;
    }
    UnregisterInProcessSimulatorPort(port);
    return rc;
}
