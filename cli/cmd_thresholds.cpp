#include "cmd_thresholds.h"

#include "cli_param_transfer.h"
#include "cli_progress.h"
#include "realtime/core/module_procedure_link.h"
#include "realtime/core/sensing_generation.h"
#include "realtime/core/sensing_result_text.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"

#include <cstdio>
#include <ostream>

namespace {

// Without the option the default stands and the call succeeds. After a false return *value must
// not be used, since a number that parses but lies out of range, such as 0.5, has already been
// stored there.
bool ParseCoefficient(const CliArgs& args, const char* option, double* value, std::ostream& err)
{
    *value = kSensingCoefficientDefault;
    if (!args.Has(option)) return true;
    if (ParseCliNumber(args.Value(option), value) && SensingCoefficientInRange(*value)) return true;
    err << "halvex8k: " << option << " must be a number from 1.0 to 20.0, not " << args.Value(option) << "\n";
    return false;
}

// A gate's distance is its index times the range resolution: at 0.7 m, gate 3 shows 2.10. The
// field widths match the lengths of the column heads.
void PrintThresholds(std::ostream& out, const RadarOperatorConfig& c)
{
    out << "Gate  Distance(m)  Trigger(dB)  Hold(dB)  Motionless(dB)\n";
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        char line[128];
        std::snprintf(line, sizeof line, "%4d  %11.2f  %11.2f  %8.2f  %14.2f\n", g, g * c.RangeResolution,
                      c.TriggerGateThreshold[g], c.HoldGateThreshold[g], c.MotionlessHoldGateThreshold[g]);
        out << line;
    }
}

// Strips trailing line breaks only, so callers can add their own ending or continue the line.
std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool LinkLost(const CliSession& s) { return !QMX_Interface_RadarDevice_IsConnected(s.Device()); }

// Why the generation did not succeed, as one error line; returns the exit code.
int FailGeneration(CliSession& s, const SensingGenerationOutcome& out)
{
    // A lost link ends the procedure at its next poll, whatever step it was in.
    if (LinkLost(s)) return s.Fail(CLI_PORT_ERROR, "threshold generation: the link to " + s.Port() + " was lost");
    switch (out.failedAt) {
    case SensingStep::Stopped:
        return s.StopCode("threshold generation");
    case SensingStep::StartRefused:
        return s.FailStatus(out.failedStatus, "threshold generation command");
    case SensingStep::ProgressFailed:
        return s.FailStatus(out.failedStatus, "generation progress at " + std::to_string(out.progress) + "%");
    case SensingStep::ProgressStalled:
        return s.Fail(CLI_NO_ANSWER, "the generation progress stopped at " + std::to_string(out.progress) + "%");
    case SensingStep::ResultFailed:
        // resultStatus can hold a library status or a result code of the generation itself; only
        // the latter has a text in SensingResultLines. Just the first line is taken, and the mask
        // is 0 because a failed run has no gates to name.
        if (IsLibraryStatus(out.resultStatus)) return s.FailStatus(out.resultStatus, "generation result");
        return s.Fail(CLI_REFUSED, Trimmed(SensingResultLines(false, out.resultStatus, 0, 0.7, UiLanguage::English)[0].text) +
                                       " (status " + std::to_string(out.resultStatus) + ")");
    case SensingStep::None:
        break;
    }
    return s.Fail(CLI_REFUSED, "threshold generation failed");
}

int RunGenerate(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    double moving = 0, motionless = 0;
    if (!ParseCoefficient(args, "--moving", &moving, err) || !ParseCoefficient(args, "--motionless", &motionless, err))
        return CLI_USAGE;
    CliSession s(args, err);
    int code = s.Open();
    if (code) return s.Finish(code);
    // The record as the window holds it after connecting: its gate spacing names the gates.
    // A module that will not give it is not asked to generate anything.
    RadarOperatorConfig config;
    code = CliTransferFailure(s, ReadParamsFromDevice(s.Device(), &config, CliTransferControl(s)),
                              "reading the parameters");
    if (code) return s.Finish(code);
    s.EndConnect();
    s.NoteModeChanged();

    SensingGenerationOutcome result;
    {
        CliProgress progress("Generating thresholds");
        SensingGenerationHooks hooks;
        hooks.onProgress = [&](int p) { progress.Update(static_cast<uint64_t>(p), 100); };
        hooks.stopRequested = [&] { return s.ShouldStop() || LinkLost(s); };
        RadarProcedureLink link(s.Device());
        result = RunSensingGeneration(link, moving, motionless, hooks);
    }
    if (!result.success) return s.Finish(FailGeneration(s, result));

    // As after the dialog's success: read the new thresholds back into the record. Success is
    // said only once the module has given them.
    code = s.EnterCommandMode();
    if (code) return s.Finish(code);
    const ParamTransferOutcome read = ReadParamsFromDevice(s.Device(), &config, CliTransferControl(s));
    s.LeaveCommandMode();
    code = CliTransferFailure(s, read, "the thresholds were generated but could not be read back");
    if (code) return s.Finish(code);
    code = s.Finish(CLI_OK);
    if (code) return code;
    for (const SensingTextLine& line :
         SensingResultLines(true, 0, result.mask, config.RangeResolution, UiLanguage::English))
        out << Trimmed(line.text) << "\n";
    out << "Disturbed gates: ";
    if (!result.mask) out << "none";
    for (int g = 0, n = 0; g < RADAR_GATE_COUNT; ++g) {
        if (!(result.mask & (1u << g))) continue;
        char item[48];
        std::snprintf(item, sizeof item, "%s%d (%.1f m)", n++ ? ", " : "", g, g * config.RangeResolution);
        out << item;
    }
    out << "\n";
    out << "New thresholds on " << s.Port() << ":\n";
    PrintThresholds(out, config);
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ThresholdsCliCommands()
{
    CliCommandSyntax generate;
    generate.words = {"thresholds", "generate"};
    generate.summary =
        "Lets the module generate its thresholds from the room's noise (as the realtime page's Gen. Thres.), "
        "names the disturbed gates and prints the new thresholds.";
    generate.talksToModule = true;
    generate.options = {{"--moving", "C", "moving threshold coefficient, 1.0 to 20.0 (default 2.0)"},
                        {"--motionless", "C", "motionless threshold coefficient, 1.0 to 20.0 (default 2.0)"}};
    return {{generate, RunGenerate}};
}
