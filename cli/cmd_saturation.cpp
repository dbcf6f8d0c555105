#include "cmd_saturation.h"

#include "realtime/core/module_procedure_link.h"
#include "realtime/core/saturation_check.h"
#include "device/radar_device.h"

#include <ostream>

namespace {

// The command line's own words: the dialog's texts speak of its buttons.
std::string ResultText(int result)
{
    // The default covers every undecided result; RunStart appends the particular reason in
    // brackets.
    switch (result) {
    case kSaturationPassed: return "The saturation check passed; adjust the thresholds before use.";
    case kSaturationFailed: return "The saturation check failed: adjust the casing or replace it.";
    default: return "The saturation check could not be run.";
    }
}

// The window's connect; the procedure then brackets its own command mode.
int Connect(CliSession& s)
{
    const int code = s.OpenAnswered();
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
    if (status != 0) return s.Finish(s.FailStatus(status, "preparing the saturation check"));
    // The session is finished before the instructions are printed, so a failure at the end does
    // not leave a success message behind.
    code = s.Finish(CLI_OK);
    if (code) return code;
    out << "The saturation check is prepared.\n"
        << "Switch the module off and on again, then run: halvex8k saturation start --port " << args.port << "\n";
    return CLI_OK;
}

int RunStart(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    CliSession s(args, err);
    int code = Connect(s);
    if (code) return s.Finish(code);
    RadarProcedureLink link(s.Device());
    SaturationStartHooks hooks;
    // Asked afresh at each call, because the link may drop while the procedure waits. A lost link
    // ends the wait just as a stop request does.
    const auto lost = [&] { return !QMX_Interface_RadarDevice_IsConnected(s.Device()); };
    hooks.stopRequested = [&] { return s.ShouldStop() || lost(); };
    uint16_t startStatus = 0;
    const int result = RunSaturationStart(link, hooks, &startStatus);
    // A decided result wins over a lost link or a stop that came late. The link is tested first,
    // so when both happened the port error is reported.
    if (!SaturationDecided(result) && lost())
        return s.Finish(s.Fail(CLI_PORT_ERROR, "the saturation check: the link to " + s.Port() + " was lost"));
    if (s.ShouldStop() && !SaturationDecided(result)) return s.Finish(s.StopCode("the saturation check"));
    const std::string text = ResultText(result);
    switch (result) {
    case kSaturationPassed:
        code = s.Finish(CLI_OK);
        if (code) return code;
        out << text << "\n";
        return CLI_OK;
    // The verdict is printed before Finish, so it is seen whatever closing the session brings; the
    // exit code still is not 0.
    case kSaturationFailed:
        out << text << "\n";
        return s.Finish(CLI_REFUSED);
    case kSaturationSilent:
        return s.Finish(s.Fail(CLI_NO_ANSWER, text + " (no result frame: the module sent nothing)"));
    case kSaturationNoFrame:
        return s.Finish(s.Fail(CLI_REFUSED, text + " (no complete result frame)"));
    default:
        // A nonzero status means the start command itself failed; with status 0 the fault lies in
        // the result frame.
        if (startStatus != 0) return s.Finish(s.FailStatus(startStatus, text + " Start command"));
        return s.Finish(s.Fail(CLI_REFUSED, text + " (malformed result frame)"));
    }
}

}  // namespace

std::vector<CliCommand> SaturationCliCommands()
{
    CliCommandSyntax prepare;
    prepare.words = {"saturation", "prepare"};
    prepare.summary = "Arms the module's saturation check; switch the module off and on afterwards, then run "
                      "saturation start.";
    prepare.talksToModule = true;

    CliCommandSyntax start;
    start.words = {"saturation", "start"};
    start.summary = "Runs the armed saturation check and prints its result (exit 0 only when it passed).";
    start.talksToModule = true;
    return {{prepare, RunPrepare}, {start, RunStart}};
}
