#include "cmd_replay.h"

#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_reader.h"
#include "params/core/param_file.h"

#include "device/common/base_string.h"

#include <ostream>

namespace {

void PrintCounters(std::ostream& out, const ReportScanCounters& c)
{
    out << "records: " << c.recordsDecoded << "\n"
        << "other-length frames: " << c.otherLengthFrames << "\n"
        << "bad tailers: " << c.badTailers << "\n"
        << "bytes skipped: " << c.bytesSkipped << "\n";
}

int RunReplay(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    double fps = 7.0;
    if (args.Has("--fps") && (!ParseCliNumber(args.Value("--fps"), &fps) || !(fps > 0.0))) {
        err << "halvex8k: --fps must be a positive number\n";
        return CLI_USAGE;
    }
    RadarOperatorConfig config;  // 30 dB for every gate unless --params says otherwise
    if (args.Has("--params")) {
        const std::string path = args.Value("--params");
        if (LoadParamFile(Utf8ToWide(path).c_str(), config) != ParamFileResult::Ok) {
            err << "halvex8k: cannot load the parameter file " << path << "\n";
            return CLI_FILE_ERROR;
        }
    }
    if (args.Has("--csv")) {
        const std::string csv = args.Value("--csv");
        const CaptureCsvExport r = ExportCaptureCsv(args.positionals, csv, fps, config.TriggerGateThreshold);
        if (!r.ok) {
            err << "halvex8k: " << (r.inputFailed ? "cannot read " : "cannot write ") << r.failedPath << "\n";
            return CLI_FILE_ERROR;
        }
        // With the CSV on standard output the counters go to the error stream.
        PrintCounters(csv == "-" ? err : out, r.counters);
        return CLI_OK;
    }
    ReportScanCounters total;
    for (const std::string& path : args.positionals) {
        const CaptureReadResult r = ReadCaptureFile(path, [](const RealtimeRecord&) { return true; });
        if (!r.opened || r.readError) {
            err << "halvex8k: cannot read " << path << "\n";
            return CLI_FILE_ERROR;
        }
        total += r.counters;
    }
    PrintCounters(out, total);
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ReplayCliCommands()
{
    CliCommandSyntax replay;
    replay.words = {"replay"};
    replay.summary = "Reads capture files as one run, as the capture page's loader does but with no record limit, and "
                     "prints the stream counters.";
    replay.options = {{"--csv", "OUT", "write one CSV row per report (- for standard output)"},
                      {"--params", "PARAMS.xml", "trigger thresholds for strongest_range_m (default 30 dB every gate)"},
                      {"--fps", "F", "reports per second for time_s (default 7.0)"}};
    replay.positionals = {{"FILE", "capture files, read in the order given", true, true}};
    return {{replay, RunReplay}};
}
