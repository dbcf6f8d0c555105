// The application's command line: --simulator, --home DIR, --port PATH, --connect, and --help
// and --version, which print and end before any window (or display) is needed.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct AppOptions {
    bool simulator = false;  // serve a module simulator on a pseudo-terminal and select it
    bool connect = false;  // press Connect once the window is shown
    bool homeGiven = false;
    std::string home;  // program folder for settings, log and data
    std::string port;  // port to select: a listed name or stable name, or a device path
};

// Parses the arguments after the program name (the toolkit's own options already removed).
// False with a one-line error for an unknown option or a missing value.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error);
// One line per option.
const char* AppOptionsUsage();

enum class AppInfoRequest { None,
                            Help,
                            Version };
// --help (-h) or --version anywhere in the raw arguments (toolkit options included).
AppInfoRequest FindAppInfoRequest(int argc, char** argv);
// What --help or --version prints.
std::string AppInfoText(AppInfoRequest request);

// Why the window cannot be shown, as one line, or empty: on X11/Wayland systems the toolkit
// aborts without a display, so its absence is told before the toolkit starts. getenv reads
// the environment (tests pass their own); argv may carry -platform NAME.
std::string MissingDisplayReason(int argc, char** argv, const std::function<const char*(const char*)>& getenv);
