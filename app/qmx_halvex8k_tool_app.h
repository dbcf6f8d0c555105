// The application object: prepares the process, loads the settings tree before any window
// exists (applying the UI language), runs the main window, and writes the settings back at
// exit when anything in the tree changed.
#pragma once

#include "app_options.h"

class CQMX_Halvex8K_ToolDlg;
class QWidget;

class CQMX_Halvex8K_ToolApp {
public:
    // The whole run; returns the process exit code (0 after a normal close, also on SIGTERM;
    // 2 for a bad command line).
    int Run(int argc, char** argv);

    // Start-up and shut-down with the toolkit already running.
    int InitInstance(const AppOptions& options);

    // --port: selects the named port. A name that is neither listed nor an existing device
    // is an error (told on stderr, in the log and in a message box) and nothing else is
    // selected in its place. True when --connect may press Connect: no --port, or its port
    // is selected.
    static bool ApplyStartPort(CQMX_Halvex8K_ToolDlg& window, const AppOptions& options);

    // Closes the modal windows above the main window, then the main window itself.
    static void CloseForShutdown(QWidget* mainWindow);
};
