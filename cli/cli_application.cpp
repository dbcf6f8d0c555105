#include "cli_application.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

int g_argc = 1;
char g_name[] = "halvex8k";
char* g_argv[] = {g_name, nullptr};

void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Qt's own notes (a missing runtime folder, a closed database connection) are no news on a
    // command line; what ends an operation is said by the sub-command's own error line.
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "halvex8k: %s\n", qPrintable(text));
}

}  // namespace

std::unique_ptr<QCoreApplication> MakeCliApplication(CliAppKind kind, bool verbose)
{
    if (QCoreApplication::instance()) return nullptr;
    if (!verbose) qInstallMessageHandler(QuietHandler);
    if (kind == CliAppKind::Core) return std::make_unique<QCoreApplication>(g_argc, g_argv);
    // No window is opened, so any display will do.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(g_argc, g_argv);
}

bool CliHasGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
