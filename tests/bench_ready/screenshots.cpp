// Renders what the user sees of the bench-ready work, in English and Chinese, to PNG:
// the notice about ports the user may not open, the failed open that names the fix, the port
// list with its marks, and a chart's context menu. bench_ready_screenshots OUT_DIR
#include "tests/support/screenshot_home.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/appdata/app_settings.h"
#include "app/capture_picture_action.h"
#include "charts/chart_picture_menu.h"
#include "capture/data_process_dlg.h"
#include "device/common/file_utils.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/radar_device.h"
#include "device/common/serial_ports.h"
#include "controls/ui_font.h"
#include "resources/ui_language.h"
#include "charts/wave_wnd.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

// Output folder, set once in main before the first picture is taken. It carries no trailing slash,
// so each save puts its own before the file name.
QString g_out;

// Grabs the next modal box once it is up, saves it and closes it.
void GrabNextModal(const QString& name)
{
    // The timer only waits: it fires from whatever event loop is running after 300 ms, normally
    // the modal box's own. The name is captured by value because this function has returned by
    // then. If no modal box is up at that moment, nothing is saved and there is no second try.
    QTimer::singleShot(300, [name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->grab().save(g_out + QLatin1Char('/') + name);
            box->close();
        }
    });
}

void Settle()
{
    // Handling one batch of events can post further ones, such as layouts and repaints, hence
    // several passes. None of them waits for new events, so this is not a delay.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// Builds a made-up list entry that is marked as not permitted. Its path lies under /nonexistent,
// so a real device of the same name on the machine is not what the entry points to. The number
// comes from PortNumberForName, the same call ShootWindow uses later to select the entry.
SerialPortEntry Denied(const char* name)
{
    SerialPortEntry e;
    e.name = name;
    e.systemPath = std::string("/nonexistent/") + name;
    e.description = "USB2.0-Serial";
    e.number = PortNumberForName(name);
    e.accessDenied = true;
    return e;
}

void ShootWindow(const QString& lang, int simPort)
{
    CQMX_Halvex8K_ToolDlg dlg;
    // Set before Create, so that the first fill of the list can already use it. Of the machine's
    // real ports only the simulator's passes the filter, which keeps the pictures independent of
    // the hardware plugged in.
    dlg.SetPortEnumerator([simPort] {
        std::vector<SerialPortEntry> ports;
        for (const SerialPortEntry& e : EnumerateSerialPorts())
            if (e.number == simPort) ports.push_back(e);
        ports.push_back(Denied("ttyUSB0"));
        ports.push_back(Denied("ttyACM0"));
        return ports;
    });
    if (!dlg.Create()) return;
    dlg.show();
    // The once-per-run notice, posted as the list is first filled.
    GrabNextModal(QStringLiteral("permission_notice_%1.png").arg(lang));
    Settle();
    QApplication::processEvents(QEventLoop::AllEvents, 1000);
    Settle();
    // The list with its marks, open.
    auto* list = qobject_cast<QComboBox*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kPortList));
    list->showPopup();
    Settle();
    // Taken while the list is open, but the popup is a window of its own and is missing from this
    // grab. It is grabbed separately and painted on below.
    QImage window = dlg.grab().toImage();
    {
        QWidget* popup = list->view()->window();
        const QImage pop = popup->grab().toImage();
        // Widens the canvas when the popup sticks out to the right. With the dialog at x = 100 and
        // 800 wide, a popup whose right edge is at 950 gives 950 - 100 + 20 = 870.
        QImage canvas(std::max(window.width(), popup->geometry().right() - dlg.geometry().left() + 20), window.height(),
                      QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.drawImage(0, 0, window);
        // Both geometries are in screen coordinates, so their difference is the popup's place
        // inside the dialog's picture.
        p.drawImage(popup->geometry().topLeft() - dlg.geometry().topLeft(), pop);
        p.end();
        canvas.save(g_out + QStringLiteral("/port_list_%1.png").arg(lang));
    }
    list->hidePopup();
    // Opening a port the user may not open.
    dlg.SelectPortNumber(PortNumberForName("ttyUSB0"));
    // Armed before the click, because a click that opens a modal box does not return until the box
    // is closed.
    GrabNextModal(QStringLiteral("permission_open_%1.png").arg(lang));
    qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton))->click();
    Settle();
}

// The capture page's three charts as one picture, after a few seconds of recording.
void ShootCapturePicture(const QString& lang, int simPort)
{
    CQMX_Halvex8K_ToolDlg dlg;
    if (!dlg.Create()) return;
    dlg.SelectPortNumber(simPort);
    dlg.show();
    qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton))->click();
    Settle();
    qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kCapturePageButton))->click();
    CDataProcessDlg& page = dlg.CapturePage();
    if (!page.StartNoiseScan()) return;
    QElapsedTimer t;
    // Three seconds by the clock, with events handled throughout. A plain sleep would keep the
    // window from updating while the recording runs.
    t.start();
    while (t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
    const std::vector<QWidget*> charts = {page.Chart(0), page.Chart(1), page.Chart(2)};
    CChartPictureMenu::CombinedPicture(charts, CapturePictureCornerText(page))
        .save(g_out + QStringLiteral("/capture_three_%1.png").arg(lang));
    // The menu of one of its charts, with the page's own action.
    QMenu* popup = CChartPictureMenu::Attach(page.Chart(0))->BuildMenu();
    // popup() returns at once, where exec() would block until the menu closes. The offset (60, 40)
    // is used again when the menu is painted onto the chart's picture.
    popup->popup(page.Chart(0)->mapToGlobal(QPoint(60, 40)));
    Settle();
    QImage canvas = page.Chart(0)->grab().toImage();
    QPainter p(&canvas);
    p.drawImage(QPoint(60, 40), popup->grab().toImage());
    p.end();
    canvas.save(g_out + QStringLiteral("/capture_menu_%1.png").arg(lang));
    popup->close();
    page.StopNoiseScan();
    // Waits after the stop request, so that the worker is done before dlg and its page are
    // destroyed on return.
    page.WaitForWorker();
}

void ShootChartMenu(const QString& lang)
{
    CWaveWnd chart;
    chart.resize(420, 240);
    chart.SetWaveCount(2);
    chart.UseDoubleSamples();
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(60);
    chart.InitWindow();
    std::vector<double> a, b;
    // Fixed arithmetic gives the same curves on each run. The first jumps about within 30 to 79
    // (30, 71, 62, ...), the second falls evenly from 70 to 40.5, and both fit the value range of
    // 0 to 100.
    for (int i = 0; i < 60; ++i) {
        a.push_back(30 + (i * 41) % 50);
        b.push_back(70 - i / 2.0);
    }
    chart.WaveBuffer(0).Append(a.data(), 60);
    chart.WaveBuffer(1).Append(b.data(), 60);
    chart.show();
    Settle();
    CChartPictureMenu* menu = CChartPictureMenu::Attach(&chart);
    QMenu* popup = menu->BuildMenu();
    popup->popup(chart.mapToGlobal(QPoint(140, 80)));
    Settle();
    QImage canvas = chart.grab().toImage();
    QPainter p(&canvas);
    p.drawImage(QPoint(140, 80), popup->grab().toImage());
    p.end();
    canvas.save(g_out + QStringLiteral("/chart_menu_%1.png").arg(lang));
    popup->close();
}

}  // namespace

int main(int argc, char** argv)
{
    // Built before argc is tested, because QApplication removes the options it knows from argc and
    // argv. After "-platform offscreen OUT_DIR", the folder is still argv[1].
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_ready_screenshots OUT_DIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    if (!StartScreenshotHome(g_out + QStringLiteral("/home"), QStringLiteral("ENG"))) return 1;
    // One simulator port serves both languages. It is unregistered only after the loop, when the
    // dialogs that used it are gone.
    const int simPort = RegisterInProcessSimulatorPort("halvex8k-sim", hxsim::SimOptions{});
    for (const char* lang : {"ENG", "CHS"}) {
        // Switched before the widgets of this pass are made. Each Shoot function builds its own,
        // so no window lives through a change of language.
        SetProcessPreferredUILanguages({std::string(lang) == "CHS" ? "zh-cn" : "en-US"});
        ShootWindow(QString::fromLatin1(lang), simPort);
        ShootChartMenu(QString::fromLatin1(lang));
        ShootCapturePicture(QString::fromLatin1(lang), simPort);
    }
    UnregisterInProcessSimulatorPort(simPort);
    return 0;
}
