#include "cmd_params.h"

#include "param_file.h"
#include "param_transfer.h"

#include "base_string.h"

#include <cstdio>
#include <ostream>

namespace {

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

// The read right after the open, in the command mode the open entered.
int ReadAfterOpen(CliSession& s, RadarOperatorConfig* config)
{
    const int result = ReadSetting_RadarOperatorConfig(s.Device(), config);
    if (result == PARAM_TRANSFER_OK) return CLI_OK;
    if (result == PARAM_TRANSFER_NOT_CONNECTED) return s.Fail(CLI_PORT_ERROR, "the link to " + s.Port() + " was lost");
    return s.Fail(CLI_NO_ANSWER, "no answer from the module on " + s.Port() + " (check the port and the baud rate " +
                                     std::to_string(s.Baud()) + ")");
}

int RunRead(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    CliSession s(args, err);
    int code = s.Open();
    if (code) return s.Finish(code);
    RadarOperatorConfig config;
    code = ReadAfterOpen(s, &config);
    if (code) return s.Finish(code);
    s.EndConnect();
    const std::string version = s.Version(), serial = s.SerialNumber();
    code = s.Finish(CLI_OK);
    if (code) return code;
    out << "Version: " << version << "\n";
    out << "Serial number: " << serial << "\n";
    PrintRecord(out, config);
    const std::string path = args.Value("--out");
    if (!path.empty()) {
        std::string error;
        const ParamFileResult r = SaveParamFile(Utf8ToWide(path).c_str(), config, &error);
        if (r != ParamFileResult::Ok && r != ParamFileResult::Unchanged)
            return s.Fail(CLI_FILE_ERROR, "cannot write " + path + (error.empty() ? "" : ": " + error));
        out << "Saved " << path << "\n";
    }
    return CLI_OK;
}

int RunWrite(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string in = args.Value("--in");
    // Check the file before touching the module: its values are applied over the module's.
    {
        RadarOperatorConfig probe;
        const ParamFileResult r = LoadParamFile(Utf8ToWide(in).c_str(), probe);
        if (r != ParamFileResult::Ok) {
            err << "halvex8k: " << LoadErrorText(r, in) << "\n";
            return CLI_FILE_ERROR;
        }
    }
    CliSession s(args, err);
    int code = s.Open();
    if (code) return s.Finish(code);
    RadarOperatorConfig config;
    code = ReadAfterOpen(s, &config);
    if (code) return s.Finish(code);
    s.EndConnect();
    ParamReadReport report;
    LoadParamFile(Utf8ToWide(in).c_str(), config, &report);
    for (const auto& name : report.rejected) s.Err() << "halvex8k: warning: ignored invalid " << name << "\n";
    // The parameter page's write, bracketed by command mode.
    code = s.EnterCommandMode();
    if (code) return s.Finish(code);
    const int result = WriteSetting_RadarOperatorConfig(s.Device(), &config);
    s.LeaveCommandMode();
    if (result == PARAM_TRANSFER_NOT_CONNECTED)
        return s.Finish(s.Fail(CLI_PORT_ERROR, "the link to " + s.Port() + " was lost during the parameter write"));
    if (result != PARAM_TRANSFER_OK)
        return s.Finish(s.Fail(CLI_REFUSED, "the module refused the parameter write on " + s.Port()));
    code = s.Finish(CLI_OK);
    if (code) return code;
    out << "Wrote " << in << " to " << s.Port() << "\n";
    PrintRecord(out, config);
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ParamsCliCommands()
{
    CliCommandSpec read;
    read.words = {"params", "read"};
    read.summary = "Reads the module's parameters as the parameter page does, prints them and optionally saves them.";
    read.talksToModule = true;
    read.options = {{"--out", "FILE.xml", "save the parameters into this parameter file"}};

    CliCommandSpec write;
    write.words = {"params", "write"};
    write.summary = "Writes a parameter file's values to the module as the parameter page does.";
    write.talksToModule = true;
    write.options = {{"--in", "FILE.xml", "parameter file to write", true}};
    return {{read, RunRead}, {write, RunWrite}};
}
