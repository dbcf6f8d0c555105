#include "qmx_halvex8k_tool_app.h"

#include "device/appdata/app_settings.h"
#include "device/common/data_folder.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "qmx_halvex8k_tool_dlg.h"
#include "qt_translations.h"
#include "shutdown_signals.h"
#include "simulator_port.h"
#include "controls/ui_font.h"
#include "controls/ui_seam.h"
#include "resources/string_table.h"

#include <QAbstractButton>
#include <QApplication>

#include <clocale>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
// The bounds of a shut-down request: windows still open are ended, then every loop quits.
constexpr int kShutdownForceMs = 2000;
constexpr int kShutdownQuitMs = 4000;

// file:// address of the demo firmware catalogue in the program's data folder.
QString DemoCatalogueUrl()
{
    CBaseStringA data;
    if (!GetDataFolderA(data)) return {};
    return QUrl::fromLocalFile(QString::fromStdString(data.str()) + QStringLiteral("/Catalogue/index.json")).toString();
}
}  // namespace

int CQMX_Halvex8K_ToolApp::Run(int argc, char** argv)
{
    // Answered before the toolkit starts: neither needs a display.
    if (const AppInfoRequest info = FindAppInfoRequest(argc, argv); info != AppInfoRequest::None) {
        std::fputs(AppInfoText(info).c_str(), stdout);
        return 0;
    }
    const std::string noDisplay = MissingDisplayReason(argc, argv, [](const char* name) { return std::getenv(name); });
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "QMX_Halvex8K_Tool: %s\n", noDisplay.c_str());
        return 1;
    }
    QApplication qtApp(argc, argv);
    // Qt adopts the user's locale; settings and parameter files must keep "." as the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("QMX_Halvex8K_Tool"));
    // The toolkit has taken its own options out of argv.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    AppOptions options;
    std::string error;
    if (!ParseAppOptions(args, &options, &error)) {
        std::fprintf(stderr, "QMX_Halvex8K_Tool: %s\n%s", error.c_str(), AppOptionsUsage());
        return 2;
    }
    return InitInstance(options);
}

int CQMX_Halvex8K_ToolApp::InitInstance(const AppOptions& options)
{
    // Requests to end arrive only through the event loop, which the window's run starts.
    QPointer<CQMX_Halvex8K_ToolDlg> window;
    CShutdownSignals shutdownHook;
    shutdownHook.Install([&window] {
        if (window) CloseForShutdown(window);
    });
    // The program folder decides where the settings file lives, so it comes first.
    if (options.homeGiven) SetProgramHome(options.home);
    LoadAppSettings();
    QApplication::setFont(InterfaceFont(PointsToPixels(9)));
    QTranslator qtTexts;
    if (LoadQtTranslations(qtTexts, CurrentUiLanguage())) QCoreApplication::installTranslator(&qtTexts);

    CSimulatorPort simulator;
    std::string simulatorError;
    const bool simulatorUp = options.simulator && simulator.Start(&simulatorError);
    if (options.simulator && !simulatorUp) std::fprintf(stderr, "QMX_Halvex8K_Tool: %s\n", simulatorError.c_str());

    {
        auto dlg = std::make_unique<CQMX_Halvex8K_ToolDlg>();
        window = dlg.get();
        if (!dlg->Create()) {
            std::fprintf(stderr, "QMX_Halvex8K_Tool: the main window could not be built\n");
            return 1;
        }
        // The log is open from here on.
        if (simulatorUp) {
            DbgOutputA(2, "Module simulator on %s, port number %d.\r\n", simulator.Where().c_str(), simulator.PortNumber());
            dlg->SelectPortNumber(simulator.PortNumber());
            // Without a configured catalogue the firmware page offers the demo one.
            dlg->DownloadPage().SetDefaultCatalogueUrl(DemoCatalogueUrl());
        } else if (options.simulator) {
            DbgOutputA(2, "Module simulator not started: %s\r\n", simulatorError.c_str());
        }
        const bool mayConnect = ApplyStartPort(*dlg, options);
        if (options.connect && mayConnect) {
            QTimer::singleShot(0, dlg.get(), [&window] {
                if (!window) return;
                if (auto* b = qobject_cast<QAbstractButton*>(window->Item(CQMX_Halvex8K_ToolDlg::kConnectButton))) b->click();
            });
        }
        dlg->DoModal();
    }
    simulator.Stop();
    SaveAppSettingsIfModified();
    // Only now: a request arriving while the settings are written must not end the process
    // with the default action. Without an event loop it waits unread and changes nothing.
    shutdownHook.Uninstall();
    return 0;
}

bool CQMX_Halvex8K_ToolApp::ApplyStartPort(CQMX_Halvex8K_ToolDlg& window, const AppOptions& options)
{
    if (options.port.empty()) return true;
    std::string error;
    if (window.SelectPortText(QString::fromStdString(options.port), &error)) return true;
    if (error.empty()) error = "no such port";
    std::fprintf(stderr, "QMX_Halvex8K_Tool: --port %s: %s\n", options.port.c_str(), error.c_str());
    DbgOutputA(2, "--port %s: %s\r\n", options.port.c_str(), error.c_str());
    // Connect would open whatever happens to be selected: the user named another port.
    window.ClearPortSelection();
    const QString text = QString::fromUtf8(LoadStringUtf8(strid::kNoSuchPort)).replace(QStringLiteral("%s"), QString::fromStdString(options.port));
    QPointer<CQMX_Halvex8K_ToolDlg> target(&window);
    QTimer::singleShot(0, &window, [target, text] {
        if (target) UiServices().ShowMessage(target, text, HX_CAPTION_ERROR, HX_MB_ICONERROR);
    });
    return false;
}

void CQMX_Halvex8K_ToolApp::CloseForShutdown(QWidget* mainWindow)
{
    // Asked politely first: each window above the main one closes as its user would close it
    // (a dialog's own close handling stops what it runs); then the main window, whose loop's
    // end runs the closing sequence.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == mainWindow) break;
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
        if (modal->isVisible()) modal->close();
        if (QApplication::activeModalWidget() == modal) break;
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != mainWindow && w->isVisible() && !w->isModal()) w->close();
    // A termination asks nothing: the page's values stay in the settings for the next start.
    if (mainWindow) mainWindow->setProperty("hxShuttingDown", true);
    if (mainWindow) mainWindow->close();

    // A window that refuses to close must not keep the process alive: after a bound every
    // remaining window is ended, and after a second one every event loop quits (the main
    // window's closing sequence still runs once its loop has returned).
    // The timers belong to the main window: once it is gone, so is the process's last loop.
    if (!mainWindow || mainWindow->property("hxShutdownArmed").toBool()) return;
    mainWindow->setProperty("hxShutdownArmed", true);
    QPointer<QWidget> main(mainWindow);
    QTimer::singleShot(kShutdownForceMs, mainWindow, [main] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == main || !w->isVisible()) continue;
            if (auto* d = qobject_cast<QDialog*>(w)) d->done(QDialog::Rejected);
            w->hide();
        }
        if (!main) return;
        main->close();
        QTimer::singleShot(kShutdownQuitMs - kShutdownForceMs, main, [] {
            DbgOutputA(2, "Shut-down: windows still open after %d ms; leaving every event loop.\r\n", kShutdownQuitMs);
            QCoreApplication::exit(0);
        });
    });
}
