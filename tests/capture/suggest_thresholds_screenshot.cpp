// Renders the capture page with thresholds suggested from an empty room's recording to PNG: the
// page with the suggested curves over its charts, and the tool window with the table (and with
// the warning of a recording that is not an empty room).
// The suggestion saved, the realtime page shows it over the simulator's live energies.
// Usage: suggest_thresholds_screenshot OUT_PREFIX ENG|CHS HOME_DIR  (writes OUT_PREFIX_page.png,
// OUT_PREFIX_table.png, OUT_PREFIX_not_empty.png and OUT_PREFIX_realtime.png), then makes the module's report with
// Report... (OUT_PREFIX_report_progress.png while it records, OUT_PREFIX_report.pdf and .json).
#include "tests/support/screenshot_home.h"
#include "capture_test_support.h"
#include "capture/data_process_dlg.h"
#include "capture/suggest_thresholds_dlg.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "app/report_action.h"
#include "controls/scripted_ui_services.h"
#include "realtime/object_info_dlg.h"
#include "sim/module_simulator.h"
#include "sim/transport/inprocess_sim_transport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Runs the event loop for at least ms milliseconds, so timers, paints and queued signals go on
// while main waits. The 20 ms limit on a pass lets the clock be checked again even when events
// keep coming.
void PumpFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A quiet room: noise falling with the range, with a slow ripple, 20 s at 7 reports a second;
// with targets, someone is in the room for that many of its reports.
void WriteEmptyRoom(const std::string& path, int targets = 0)
{
    std::ofstream out(path, std::ios::binary);
    uint32_t seed = 12345;
    for (int i = 0; i < 140; ++i) {
        RealtimeRecord r;
        r.targetState = i < targets ? 1 : 0;
        for (int g = 0; g < kRealtimeGates; ++g) {
            seed = seed * 1103515245u + 12345u;
            const double noise = static_cast<double>((seed >> 16) % 1000) / 1000.0;
            const double movingDb = 28.0 - 0.8 * g + 3.0 * noise + std::sin(i * 0.2) * 1.0;
            const double stillDb = 31.0 - 0.6 * g + 2.0 * noise;
            r.moving[g] = static_cast<int32_t>(std::pow(10.0, movingDb / 10.0));
            r.motionless[g] = static_cast<int32_t>(std::pow(10.0, stillDb / 10.0));
        }
        const Bytes f = Frame(r);
        out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: suggest_thresholds_screenshot OUT_PREFIX ENG|CHS HOME_DIR\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[3]);
    QDir(home).removeRecursively();
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);
    const std::string room = (home + QStringLiteral("/EmptyRoom.dat")).toStdString();
    WriteEmptyRoom(room);

    const int port = RegisterInProcessSimulatorPort("sim-suggest-shot", hxsim::SimOptions{});
    int rc = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kCapturePageButton))) b->click();
        PumpFor(200);
        CDataProcessDlg& page = dlg.CapturePage();
        ui.QueueDialogAnswer(QString::fromStdString(room));
        if (auto* b = page.findChild<QAbstractButton*>(QString::number(CDataProcessDlg::kLoadButton))) b->click();
        for (int i = 0; i < 100 && page.IsCapturing(); ++i) PumpFor(50);
        if (auto* list = page.findChild<QComboBox*>(QString::number(CDataProcessDlg::kGateList))) list->setCurrentIndex(2);
        PumpFor(200);
        if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4110"))) b->click();
        PumpFor(400);
        CSuggestThresholdsDlg* s = SuggestThresholdsOf(&page);
        if (!s) return 1;
        rc |= dlg.grab().save(prefix + QStringLiteral("_page.png")) ? 0 : 1;
        rc |= s->grab().save(prefix + QStringLiteral("_table.png")) ? 0 : 1;

        const QString saved = home + QStringLiteral("/Suggested.xml");
        ui.QueueDialogAnswer(saved);
        if (auto* b = s->findChild<QAbstractButton*>(QStringLiteral("save"))) b->click();
        // A recording with someone in the room for 40 of its 140 reports.
        const std::string busy = (home + QStringLiteral("/BusyRoom.dat")).toStdString();
        WriteEmptyRoom(busy, 40);
        ui.QueueDialogAnswer(QString::fromStdString(busy));
        if (auto* b = page.findChild<QAbstractButton*>(QString::number(CDataProcessDlg::kLoadButton))) b->click();
        for (int i = 0; i < 100 && page.IsCapturing(); ++i) PumpFor(50);
        if (auto* b = page.findChild<QAbstractButton*>(QStringLiteral("4110"))) b->click();
        PumpFor(400);
        rc |= s->grab().save(prefix + QStringLiteral("_not_empty.png")) ? 0 : 1;
        s->close();
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton))) b->click();
        PumpFor(300);
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kRealtimePageButton))) b->click();
        PumpFor(200);
        CObjectInfoDlg& realtime = dlg.RealtimePage();
        ui.QueueDialogAnswer(saved);
        if (auto* b = realtime.findChild<QAbstractButton*>(QStringLiteral("3007"))) b->click();
        if (!realtime.IsRunning()) realtime.StartRealtime();
        PumpFor(2500);
        rc |= dlg.grab().save(prefix + QStringLiteral("_realtime.png")) ? 0 : 1;

        // Report... of the connected module, a short stretch: OUT_PREFIX_report.pdf and .json.
        if (CReportAction* report = ReportActionOf(dlg)) {
            report->SetSeconds(3.0);
            bool done = false;
            QObject::connect(report, &CReportAction::Finished, [&done](bool) { done = true; });
            ui.QueueDialogAnswer(prefix + QStringLiteral("_report.pdf"));
            if (auto* b = dlg.findChild<QAbstractButton*>(QStringLiteral("1110"))) b->click();
            PumpFor(1500);
            if (report->Progress()) rc |= report->Progress()->grab().save(prefix + QStringLiteral("_report_progress.png")) ? 0 : 1;
            for (int i = 0; i < 200 && !done; ++i) PumpFor(50);
            rc |= done ? 0 : 1;
        }
        realtime.StopRealtime();
    }
    UnregisterInProcessSimulatorPort(port);
    return rc;
}
