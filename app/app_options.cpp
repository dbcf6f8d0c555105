/*
 * Interprets the command line and checks the conditions for opening a window, without using the
 * toolkit. FindAppInfoRequest has to look at the raw arguments before ParseAppOptions does,
 * because the parser rejects --help and --version as unknown options. AppInfoText then supplies
 * the text to print, sharing the option list with AppOptionsUsage. MissingDisplayReason stands
 * apart and depends only on its arguments and the environment reader it is given.
 */
#include "app_options.h"

#include <cstring>

// Works on a local copy, so *options is untouched when parsing fails. Both pointers may be null.
// When an option is repeated, the last value wins.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error)
{
    AppOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--simulator") {
            o.simulator = true;
        } else if (a == "--connect") {
            o.connect = true;
        } else if (a == "--home" || a.rfind("--home=", 0) == 0) {
            std::string value;
            if (a == "--home") {
                if (i + 1 >= args.size()) {
                    if (error) *error = "--home needs a folder";
                    return false;
                }
                value = args[++i];
            } else {
                // "--home=" is seven characters long, so "--home=/tmp/x" leaves "/tmp/x".
                value = a.substr(7);
            }
            if (value.empty()) {
                if (error) *error = "--home needs a folder";
                return false;
            }
            o.homeGiven = true;
            o.home = value;
        } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
            // A missing next argument becomes an empty string, so one check covers "--port" at the
            // end as well as "--port=".
            std::string value = a == "--port" ? (i + 1 < args.size() ? args[++i] : std::string()) : a.substr(7);
            if (value.empty()) {
                if (error) *error = "--port needs a port name or path";
                return false;
            }
            o.port = value;
        } else {
            if (error) *error = "unknown option: " + a;
            return false;
        }
    }
    if (options) *options = o;
    return true;
}

const char* AppOptionsUsage()
{
    return "options:\n"
           "  --simulator   serve a module simulator and select its port\n"
           "  --home DIR    keep settings, log and data in DIR\n"
           "  --port PATH   select this port (a listed name, /dev/serial/by-id/..., or a path)\n"
           "  --connect     connect to the selected port once the window is shown\n";
}

// The first match decides: "--version --help" asks for the version.
AppInfoRequest FindAppInfoRequest(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return AppInfoRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0) return AppInfoRequest::Version;
    }
    return AppInfoRequest::None;
}

std::string AppInfoText(AppInfoRequest request)
{
#ifndef HX_PROJECT_VERSION
// Used when the build defines no version.
#define HX_PROJECT_VERSION "0.0.0"
#endif
    if (request == AppInfoRequest::Version) return std::string("QMX_Halvex8K_Tool ") + HX_PROJECT_VERSION + "\n";
    if (request != AppInfoRequest::Help) return {};
    return std::string("usage: QMX_Halvex8K_Tool [options]\n"
                       "The Halvex8K radar module's configuration and diagnostics window.\n") +
           AppOptionsUsage() +
           "  --help        print this text and exit\n"
           "  --version     print the version and exit\n"
           "The command line tool halvex8k does every job of the window without a display.\n";
}

std::string MissingDisplayReason(int argc, char** argv, const std::function<const char*(const char*)>& getenv)
{
#if defined(_WIN32) || defined(__APPLE__)
    (void)argc;
    (void)argv;
    (void)getenv;
    return {};
#else
    std::string platform;
    // A -platform argument overrides the variable, and the last one given counts.
    if (const char* p = getenv("QT_QPA_PLATFORM")) platform = p;
    for (int i = 1; i + 1 < argc && argv[i]; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) platform = argv[i + 1];
    // Drops plugin parameters after a colon: "xcb:a=b" becomes "xcb". Without a colon, find
    // returns npos and substr keeps the whole name.
    const std::string name = platform.substr(0, platform.find(':'));
    // A variable that is set but empty counts as not set.
    auto set = [&](const char* var) {
        const char* v = getenv(var);
        return v && *v;
    };
    // Plugins that need no display server (offscreen, minimal, vnc, ...) are the user's choice.
    const bool x11 = name.empty() || name == "xcb";
    // The prefix test also accepts variants such as "wayland-egl". With no name given, both x11
    // and wayland are true, so either display variable is enough; a named platform needs its own.
    const bool wayland = name.empty() || name.rfind("wayland", 0) == 0;
    if (!x11 && !wayland) return {};
    if ((x11 && set("DISPLAY")) || (wayland && set("WAYLAND_DISPLAY"))) return {};
    return name.empty() ? "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (the halvex8k command works without one)"
                        : "no display for the platform " + name + ": " + (x11 ? "DISPLAY" : "WAYLAND_DISPLAY") + " is not set";
#endif
}
