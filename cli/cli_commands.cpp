#include "cli_commands.h"

#include "param_file.h"
#include "param_transfer.h"
#include "radar_catalogue.h"
#include "radar_device.h"

#include "base_string.h"
#include "serial_ports.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

namespace {

constexpr const char* kUsage =
    "usage: halvex8k ports\n"
    "       halvex8k params read --port P [--baud B] [--out FILE.xml]\n"
    "       halvex8k params write --port P [--baud B] --in FILE.xml\n"
    "P is a port name (ttyUSB0, COM3) or a device path (/dev/pts/3).\n";

struct Options {
    std::string port;
    uint32_t baud = 115200;
    std::string in;
    std::string out;
};

bool ParseBaud(const std::string& text, uint32_t* baud)
{
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v == 0) return false;
    *baud = v;
    return true;
}

// Parses "--name value" pairs after the command words.
bool ParseOptions(const std::vector<std::string>& args, size_t from, Options* o, std::ostream& err)
{
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            err << "halvex8k: missing value for " << a << "\n";
            return false;
        }
        const std::string& v = args[++i];
        if (a == "--port") o->port = v;
        else if (a == "--in") o->in = v;
        else if (a == "--out") o->out = v;
        else if (a == "--baud") {
            if (!ParseBaud(v, &o->baud)) {
                err << "halvex8k: invalid baud rate: " << v << "\n";
                return false;
            }
        } else {
            err << "halvex8k: unknown option: " << a << "\n";
            return false;
        }
    }
    if (o->port.empty()) {
        err << "halvex8k: --port is required\n";
        return false;
    }
    return true;
}

std::string Fixed(double v, int decimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

void PrintRecord(std::ostream& out, const RadarOperatorConfig& c)
{
    out << "DetectRangeMax: " << Fixed(c.DetectRangeMax, 2) << " m\n";
    out << "ObjectDisappearDelayTime: " << c.ObjectDisappearDelayTime << " s\n";
    out << "PowerInterferenceState: " << c.PowerInterferenceState << "\n";
    out << "PowerInterferenceFrequency: " << c.PowerInterferenceFrequency << " kHz\n";
    out << "Gate  Distance(m)  Trigger(dB)  Hold(dB)  Motionless(dB)\n";
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        char line[128];
        std::snprintf(line, sizeof line, "%4d  %11.2f  %11.2f  %8.2f  %14.2f\n", g, g * c.RangeResolution,
                      c.TriggerGateThreshold[g], c.HoldGateThreshold[g], c.MotionlessHoldGateThreshold[g]);
        out << line;
    }
}

std::string LoadErrorText(ParamFileResult r, const std::string& path)
{
    switch (r) {
    case ParamFileResult::Missing: return "No such file: " + path;
    case ParamFileResult::Unreadable: return "Cannot read " + path;
    case ParamFileResult::Malformed: return path + " is not well-formed XML";
    case ParamFileResult::NoElement: return path + " has no RadarParam element";
    default: return "Cannot load " + path;
    }
}

// Opens the port as the main window's connect does; prints one error line on failure.
IRadarDevice* Connect(const Options& o, std::ostream& err, int* exitCode)
{
    std::string error;
    const int number = ResolveCliPort(o.port, &error);
    if (number <= 0) {
        err << "halvex8k: " << error << "\n";
        *exitCode = CLI_PORT_ERROR;
        return nullptr;
    }
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    if (!QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, number, o.baud, 8, 0, 0, 2, 1, 1, 1, 500, 150)) {
        CBaseStringA text;
        QMX_Interface_RadarDevice_GetLastError(dev, text);
        err << "halvex8k: " << (text.IsEmpty() ? "Cannot open " + o.port : text.str()) << "\n";
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        *exitCode = CLI_PORT_ERROR;
        return nullptr;
    }
    return dev;
}

// Reads the record right after opening; 0 or an exit code with its line printed.
int ReadAfterConnect(IRadarDevice* dev, const Options& o, RadarOperatorConfig* config, std::ostream& err)
{
    const int result = ReadSetting_RadarOperatorConfig(dev, config);
    if (result == PARAM_TRANSFER_OK) return CLI_OK;
    if (result == PARAM_TRANSFER_NOT_CONNECTED) {
        err << "halvex8k: the link to " << o.port << " was lost\n";
        return CLI_PORT_ERROR;
    }
    err << "halvex8k: no answer from the module on " << o.port << " (check the port and the baud rate " << o.baud
        << ")\n";
    return CLI_NO_ANSWER;
}

// The end of the main window's connect: back to data transfer mode, out of command mode.
void LeaveAfterConnect(IRadarDevice* dev)
{
    QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(dev);
    QMX_Interface_RadarDevice_StopCmdMode(dev, 500);
}

// The main window's disconnect: the module goes back to its function mode before the port
// closes. A module that did not answer is not asked again (each request would wait its
// time-out). Returns false when the module did not take the function mode.
bool Disconnect(IRadarDevice* dev, bool answered)
{
    bool ok = true;
    if (answered) {
        QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 500, 150);
        const uint16_t id = PARAM_FUNCTION_MODE;
        const uint32_t mode = RADAR_FUNCTION_MODE_FUNCTION;
        ok = QMX_Interface_RadarDevice_Protocol_SetParameter(dev, RADAR_CMD_SET_FUNCTION_MODE, 1, &id, &mode, 2000) != 0;
        QMX_Interface_RadarDevice_StopCmdMode(dev, 500);
    }
    QMX_Interface_RadarDevice_Serial_Close(dev);
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    return ok;
}

void Finish(IRadarDevice* dev, bool answered, std::ostream& err)
{
    if (!Disconnect(dev, answered))
        err << "halvex8k: warning: the module did not return to its function mode\n";
}

int CmdPorts(std::ostream& out)
{
    const auto ports = EnumerateSerialPorts();
    if (ports.empty()) out << "No serial ports found.\n";
    for (const auto& p : ports) out << SerialPortDisplayName(p) << "\n";
    return CLI_OK;
}

int CmdParamsRead(const Options& o, std::ostream& out, std::ostream& err)
{
    int code = CLI_OK;
    IRadarDevice* dev = Connect(o, err, &code);
    if (!dev) return code;
    RadarOperatorConfig config;
    code = ReadAfterConnect(dev, o, &config, err);
    if (code == CLI_OK) LeaveAfterConnect(dev);
    CBaseStringA version, serial;
    QMX_Interface_RadarDevice_GetVersion(dev, version);
    QMX_Interface_RadarDevice_GetSerialNumber(dev, serial);
    Finish(dev, code == CLI_OK, err);
    if (code != CLI_OK) return code;
    out << "Version: " << (version.IsEmpty() ? "Unknown" : version.str()) << "\n";
    out << "Serial number: " << (serial.IsEmpty() ? "Unknown" : serial.str()) << "\n";
    PrintRecord(out, config);
    if (!o.out.empty()) {
        std::string error;
        const ParamFileResult r = SaveParamFile(Utf8ToWide(o.out).c_str(), config, &error);
        if (r != ParamFileResult::Ok && r != ParamFileResult::Unchanged) {
            err << "halvex8k: cannot write " << o.out << (error.empty() ? "" : ": " + error) << "\n";
            return CLI_FILE_ERROR;
        }
        out << "Saved " << o.out << "\n";
    }
    return CLI_OK;
}

int CmdParamsWrite(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.in.empty()) {
        err << "halvex8k: --in is required\n";
        return CLI_USAGE;
    }
    // Check the file before touching the module: its values are applied over the module's.
    {
        RadarOperatorConfig probe;
        const ParamFileResult r = LoadParamFile(Utf8ToWide(o.in).c_str(), probe);
        if (r != ParamFileResult::Ok) {
            err << "halvex8k: " << LoadErrorText(r, o.in) << "\n";
            return CLI_FILE_ERROR;
        }
    }
    int code = CLI_OK;
    IRadarDevice* dev = Connect(o, err, &code);
    if (!dev) return code;
    RadarOperatorConfig config;
    code = ReadAfterConnect(dev, o, &config, err);
    if (code == CLI_OK) {
        LeaveAfterConnect(dev);
        ParamReadReport report;
        LoadParamFile(Utf8ToWide(o.in).c_str(), config, &report);
        for (const auto& name : report.rejected) err << "halvex8k: warning: ignored invalid " << name << "\n";
        // The parameter page's write, bracketed by command mode.
        QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 500, 150);
        const int result = WriteSetting_RadarOperatorConfig(dev, &config);
        QMX_Interface_RadarDevice_StopCmdMode(dev, 500);
        if (result == PARAM_TRANSFER_NOT_CONNECTED) {
            err << "halvex8k: the link to " << o.port << " was lost during the parameter write\n";
            code = CLI_PORT_ERROR;
        } else if (result != PARAM_TRANSFER_OK) {
            err << "halvex8k: the module refused the parameter write on " << o.port << "\n";
            code = CLI_WRITE_REFUSED;
        }
    }
    Finish(dev, code == CLI_OK || code == CLI_WRITE_REFUSED, err);
    if (code != CLI_OK) return code;
    out << "Wrote " << o.in << " to " << o.port << "\n";
    PrintRecord(out, config);
    return CLI_OK;
}

}  // namespace

int ResolveCliPort(const std::string& port, std::string* error)
{
    for (const auto& p : EnumerateSerialPorts()) {
        if (p.name == port || p.systemPath == port) return p.number;
    }
    std::error_code ec;
    std::string path;
    if (port.find('/') != std::string::npos || port.find('\\') != std::string::npos) path = port;
#ifndef _WIN32
    else path = "/dev/" + port;
#endif
    if (!path.empty() && std::filesystem::exists(path, ec)) {
        const int number = RegisterVirtualSerialPort(port, path, "");
        if (number > 0) return number;
    }
    if (error) *error = "No such port: " + port;
    return 0;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        (args.empty() ? err : out) << kUsage;
        return args.empty() ? CLI_USAGE : CLI_OK;
    }
    if (args[0] == "--version" && args.size() == 1) {
        out << "halvex8k " << HX_PROJECT_VERSION << "\n";
        return CLI_OK;
    }
    if (args[0] == "ports" && args.size() == 1) return CmdPorts(out);
    if (args[0] == "params" && args.size() >= 2 && (args[1] == "read" || args[1] == "write")) {
        Options o;
        if (!ParseOptions(args, 2, &o, err)) return CLI_USAGE;
        return args[1] == "read" ? CmdParamsRead(o, out, err) : CmdParamsWrite(o, out, err);
    }
    err << "halvex8k: unknown command\n" << kUsage;
    return CLI_USAGE;
}
