#include "cmd_saturation.h"

#include "realtime/core/module_procedure_link.h"
#include "realtime/core/saturation_check.h"
#include "resources/string_table.h"

#include <ostream>

namespace {

std::string Text(int id)
{
    std::string s = LoadStringUtf8(id, UiLanguage::English);
    for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.replace(at, 2, "\n");
    return s;
}

// The window's connect; the procedure then brackets its own command mode.
int Connect(CliSession& s)
{
    const int code = s.Open();
    if (code) return code;
    s.EndConnect();
    s.NoteModeChanged();
    return CLI_OK;
}

int RunPrepare(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    CliSession s(args, err);
    int code = Connect(s);
    if (code) return s.Finish(code);
    RadarProcedureLink link(s.Device());
    const uint16_t status = RunSaturationPrepare(link);
    if (status != 0) return s.Finish(s.FailStatus(status, Text(10372)));
    code = s.Finish(CLI_OK);
    if (code) return code;
    out << Text(10371) << "\n";
    out << "Then run: halvex8k saturation start --port " << args.port << "\n";
    return CLI_OK;
}

int RunStart(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    CliSession s(args, err);
    int code = Connect(s);
    if (code) return s.Finish(code);
    RadarProcedureLink link(s.Device());
    SaturationStartHooks hooks;
    hooks.stopRequested = [&] { return s.ShouldStop(); };
    uint16_t startStatus = 0;
    const int result = RunSaturationStart(link, hooks, &startStatus);
    if (s.ShouldStop() && !SaturationDecided(result)) return s.Finish(s.StopCode("the saturation check"));
    const std::string text = Text(SaturationResultTextId(result));
    switch (result) {
    case kSaturationPassed:
        code = s.Finish(CLI_OK);
        if (code) return code;
        out << text << "\n";
        return CLI_OK;
    case kSaturationFailed:
        out << text << "\n";
        return s.Finish(CLI_REFUSED);
    case kSaturationSilent:
        return s.Finish(s.Fail(CLI_NO_ANSWER, text + " (no result frame: the module sent nothing)"));
    case kSaturationNoFrame:
        return s.Finish(s.Fail(CLI_REFUSED, text + " (no complete result frame)"));
    default:
        if (startStatus != 0) return s.Finish(s.FailStatus(startStatus, text + " Start command"));
        return s.Finish(s.Fail(CLI_REFUSED, text + " (malformed result frame)"));
    }
}

}  // namespace

std::vector<CliCommand> SaturationCliCommands()
{
    CliCommandSyntax prepare;
    prepare.words = {"saturation", "prepare"};
    prepare.summary = "Arms the module's saturation check; switch the module off and on afterwards.";
    prepare.talksToModule = true;

    CliCommandSyntax start;
    start.words = {"saturation", "start"};
    start.summary = "Runs the armed saturation check and prints its result (exit 0 only when it passed).";
    start.talksToModule = true;
    return {{prepare, RunPrepare}, {start, RunStart}};
}
