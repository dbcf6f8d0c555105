// Renders the main window on its firmware page in four states (idle after reading the module,
// during a download, after success, after a refused packet) against an in-process simulator,
// the confirmation asked before the download as a message box, and the page with a refused
// skin:
//   firmware_screenshot OUT_PREFIX ENG|CHS HOME_DIR
// writes OUT_PREFIX_{idle,confirm,downloading,success,failure,skinrefused}.png. Not a test.
#include "tests/support/screenshot_home.h"
#include "device/appdata/app_settings.h"
#include "device/common/data_folder.h"
#include "firmware/download_dlg.h"
#include "device/common/file_utils.h"
#include "sim/module_simulator.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "controls/scripted_ui_services.h"
#include "controls/ui_font.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QThread>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace {
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 6000 && !done(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return done();
}
void Click(CDownloadDlg& page, const char* name) { qobject_cast<QAbstractButton*>(page.Control(name))->click(); }
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: firmware_screenshot OUT_PREFIX ENG|CHS HOME_DIR\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[3]);
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;
    CScriptedUiServices ui;  // the failure's boxes are not modal here
    CScopedUiServices scope(&ui);

    hxsim::SimOptions options;
    options.pace = true;  // acknowledgements at 115200 baud: the download lasts long enough to see
    const int port = RegisterInProcessSimulatorPort("sim-fw-shot", options);
    QFile image(home + QStringLiteral("/HX8K_APP_v1.4.0.bin"));
    if (!image.open(QIODevice::WriteOnly)) return 1;
    QByteArray bytes(96 * 1024, '\x5a');
    bytes.replace(16, 20, QByteArrayLiteral("HX8K-VERSION=v1.4.0\0"));
    image.write(bytes);
    image.close();

    int rc = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        qobject_cast<QAbstractButton*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kFirmwarePageButton))->click();
        CDownloadDlg& page = dlg.DownloadPage();
        if (!page.SkinError().isEmpty()) {
            std::fprintf(stderr, "%s\n", page.SkinError().toUtf8().constData());
            return 1;
        }
        CBaseStringA data;
        GetDataFolderA(data);
        page.SetDefaultCatalogueUrl(QUrl::fromLocalFile(QString::fromStdString(data.str()) + QStringLiteral("/Catalogue/index.json")).toString());
        page.Downloader().SetResetWaitMs(300);
        auto idle = [&] { return !page.TaskRunning() && dlg.isEnabled(); };
        auto shot = [&](const char* state) {
            QCoreApplication::processEvents();
            if (!dlg.grab().save(prefix + QLatin1Char('_') + QLatin1String(state) + QStringLiteral(".png"))) rc = 1;
        };
        Click(page, "UpdateFWInfoButton");
        PumpUntil(idle);
        Click(page, "CheckVersionButton");
        PumpUntil(idle);
        auto* path = qobject_cast<QLineEdit*>(page.Control("DownloadFilePath"));
        path->setText(image.fileName());
        emit path->textEdited(path->text());
        shot("idle");
        Click(page, "DownloadButton");
        auto* bar = qobject_cast<QProgressBar*>(page.Control("DownloadProgress"));
        PumpUntil([&] { return bar->maximum() > 0 && bar->value() * 100 >= bar->maximum() * 45; });
        shot("downloading");
        PumpUntil(idle);
        shot("success");
        for (const CScriptedUiServices::Call& c : ui.CallsOf(CScriptedUiServices::CallKind::Message)) {
            QMessageBox box(QMessageBox::Question, c.caption, c.text, QMessageBox::Ok | QMessageBox::Cancel);
            box.show();
            QCoreApplication::processEvents();
            if (!box.grab().save(prefix + QStringLiteral("_confirm.png"))) rc = 1;
            break;
        }
        // Let it boot the image, then refuse a packet of the next download.
        QThread::msleep(500);
        WithInProcessSimulator(port, [](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = 700; });
        Click(page, "DownloadButton");
        PumpUntil(idle);
        shot("failure");
    }
    UnregisterInProcessSimulatorPort(port);
    {
        // A skin nested far deeper than a real one is refused with the page's own label.
        const QString lang = QString::fromLocal8Bit(argv[2]);
        QFile skin(home + QStringLiteral("/Skin/") + lang + QStringLiteral("/Download/Download_FW.xml"));
        if (!skin.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        skin.write("<ui version=\"4.0\"><class>X</class>");
        for (int i = 0; i < 5000; ++i) skin.write("<widget class=\"QWidget\">");
        skin.close();
        QWidget host;
        host.resize(852, 440);
        CDownloadDlg refused;
        refused.Create(&host);
        refused.resize(host.size());
        refused.show();
        host.show();
        QCoreApplication::processEvents();
        if (!host.grab().save(prefix + QStringLiteral("_skinrefused.png"))) rc = 1;
    }
    return rc;
}
