#include "app_options.h"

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
                value = a.substr(7);
            }
            if (value.empty()) {
                if (error) *error = "--home needs a folder";
                return false;
            }
            o.homeGiven = true;
            o.home = value;
        } else if (a == "--port" || a.rfind("--port=", 0) == 0) {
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
