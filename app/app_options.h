// The application's command line: --simulator, --home DIR, --port PATH, --connect.
#pragma once

#include <string>
#include <vector>

struct AppOptions {
    bool simulator = false;  // serve a module simulator on a pseudo-terminal and select it
    bool connect = false;    // press Connect once the window is shown
    bool homeGiven = false;
    std::string home;        // program folder for settings, log and data
    std::string port;        // port to select: a listed name or stable name, or a device path
};

// Parses the arguments after the program name (the toolkit's own options already removed).
// False with a one-line error for an unknown option or a missing value.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error);
// One line per option.
const char* AppOptionsUsage();
