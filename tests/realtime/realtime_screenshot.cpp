// Renders the main window on the realtime page to a PNG while a simulated person walks in:
//   realtime_screenshot OUT.png ENG|CHS HOME_DIR [hint|frozen|lostlink]
// The module is the in-process simulator with an abnormal supply (150 kHz). After the stream
// has started (storage balloon), the simulator's output is held back and the page is fed 24 s
// of the simulator's own scene at 7 frames per second. With "hint" the mouse rests on the
// status picture, so the interference hint shows instead of the storage balloon. With "frozen"
// the view is frozen after 12 s of the scene and the rest is decoded behind it; with
// "lostlink" the link drops after the scene.
#include "tests/support/screenshot_home.h"
#include "device/appdata/app_settings.h"
#include "controls/balloon_wnd.h"
#include "controls/color_static.h"
#include "device/common/file_utils.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "realtime/object_info_dlg.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "sim/sim_detector.h"
#include "sim/sim_parameters.h"
#include "sim/sim_report.h"
#include "sim/sim_scene.h"
#include "controls/ui_font.h"
#include "charts/wave_wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace {

void Pump()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: realtime_screenshot OUT.png ENG|CHS HOME_DIR [hint|frozen|lostlink]\n");
        return 2;
    }
    const QString mode = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const bool hint = mode == QStringLiteral("hint");
    const bool frozen = mode == QStringLiteral("frozen");
    const bool lostLink = mode == QStringLiteral("lostlink");
    const QString home = QString::fromLocal8Bit(argv[3]);
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;

    hxsim::SimOptions options;
    options.powerInterferenceState = 2;
    options.powerInterferenceKHz = 150;
    const int port = RegisterInProcessSimulatorPort("sim-shot", options);
    int rc = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton))) b->click();
        Pump();
        if (auto* b = qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kRealtimePageButton))) b->click();
        Pump();
        CObjectInfoDlg& page = dlg.RealtimePage();
        // The offscreen screen is smaller than the window at a scale factor of 2; place the
        // balloon as on a real desktop around the window.
        page.Balloon()->SetScreenAreaForTest(QRect(dlg.mapToGlobal(QPoint(0, 0)) - QPoint(400, 400), QSize(1800, 1400)));
        // Hold the module's own frames back and play the scene instead, at the nominal rate.
        WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropByteRate = 1.0; });
        QThread::msleep(300);
        Pump();
        hxsim::RadarScene scene(7);
        hxsim::PresenceDetector detector;
        hxsim::ParameterStore params;
        for (uint64_t t = 0; t <= 24000; t += 1000 / 7) {
            const hxsim::SceneEnergies e = scene.Sample(t);
            const hxsim::Detection d = detector.Update(e, params, t);
            const std::vector<uint8_t> payload = hxsim::EncodeRealtimeRecord(d, e);
            RealtimeRecord r;
            if (DecodeRealtimeRecord(payload.data(), payload.size(), &r)) page.DecodeRecord(r);
            if (frozen && t >= 12000 && !page.IsFrozen()) {
                Pump();
                page.Balloon()->HideTip();
                if (QPushButton* b = page.FreezeButton()) b->click();
            }
        }
        Pump();
        if (lostLink) {
            page.Balloon()->HideTip();
            WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
            for (int i = 0; i < 1000 && (page.IsRunning() || !page.ShowsLinkLost()); ++i) {
                Pump();
                QThread::msleep(10);
            }
            Pump();
        }
        if (hint) {
            page.Balloon()->HideTip();
            const QPoint inside = page.StatusPicture()->geometry().center();
            QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(page.mapToGlobal(inside)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&page, &move);
            Pump();
        }
        if (qEnvironmentVariableIsSet("HX_SHOT_DEBUG")) {
            CWaveTextItem t;
            if (page.Chart(3010)->GetTextItem(0, &t))
                std::fprintf(stderr, "title '%s' size %.1f argb %08x rect %d,%d,%d,%d\n", t.text.toUtf8().constData(), t.pointSize,
                             t.argb, t.rect.left, t.rect.top, t.rect.right, t.rect.bottom);
        }
        QPixmap shot = dlg.grab();
        if (page.Balloon()->isVisible()) {
            // The balloon is a window of its own: paint its picture where it stands, within its shape.
            QPainter p(&shot);
            const QPoint at = page.Balloon()->geometry().topLeft() - dlg.mapToGlobal(QPoint(0, 0));
            const QRegion shape = page.Balloon()->mask();
            if (!shape.isEmpty()) p.setClipRegion(shape.translated(at));
            p.drawImage(at, page.Balloon()->RenderPicture());
        }
        rc = shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    UnregisterInProcessSimulatorPort(port);
    return rc;
}
