#include "cmd_replay.h"

#include "cli_files.h"

#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_reader.h"
#include "params/core/param_file.h"

#include "device/common/base_string.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace {

void PrintCounters(std::ostream& out, const ReportScanCounters& c)
{
    out << "records: " << c.recordsDecoded << "\n"
        << "other-length frames: " << c.otherLengthFrames << "\n"
        << "bad tailers: " << c.badTailers << "\n"
        << "false lengths: " << c.badLengths << "\n"
        << "bytes skipped: " << c.bytesSkipped << "\n";
}

int RunReplay(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    double fps = kNominalReportsPerSecond;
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
    // Only regular files: a FIFO would block the open, a device such as /dev/zero never ends.
    for (const std::string& path : args.positionals) {
        std::string why;
        if (!CliInputIsRegularFile(path, &why)) {
            err << "halvex8k: cannot read " << path << ": " << why << "\n";
            return CLI_FILE_ERROR;
        }
    }
    InstallCliInterruptHandlers();

    const bool toCsv = args.Has("--csv");
    const std::string csv = args.Value("--csv");
    CliOutputFile output;
    CaptureCsvExport run;
    int writeErrno = 0;
    if (toCsv) {
        std::string why;
        if (!output.Open(csv, &why)) {
            err << "halvex8k: " << why << "\n";
            return CLI_FILE_ERROR;
        }
        // The export stops at the write that failed, so errno still tells why.
        errno = 0;
        run = ExportCaptureCsv(args.positionals, output.File(), fps, config.TriggerGateThreshold, &CliInterruptFlag());
        writeErrno = errno;
    } else {
        const CaptureFilesRead read = ReadCaptureFiles(
            args.positionals, [](const RealtimeRecord&) { return true; }, &CliInterruptFlag());
        run.counters = read.counters;
        run.inputFailed = !read.failedPath.empty();
        run.failedPath = read.failedPath;
    }

    // With the CSV on standard output the counters go to the error stream.
    std::ostream& counters = toCsv && csv == "-" ? err : out;
    const auto fail = [&](const std::string& text, int code) {
        output.Abandon();
        err << "halvex8k: " << text << "\n";
        return code;
    };
    if (CliInterrupted()) return fail("interrupted", CLI_INTERRUPTED);
    if (run.inputFailed) return fail("cannot read " + run.failedPath, CLI_FILE_ERROR);
    if (toCsv && !run.ok) {
        // A reader that went away (| head) ends the replay as Ctrl+C does, as it ends a stream.
        if (csv == "-" && writeErrno == EPIPE) {
            output.Abandon();
            return CLI_INTERRUPTED;
        }
        return fail("cannot write " + csv + (writeErrno ? std::string(": ") + std::strerror(writeErrno) : std::string()),
                    CLI_FILE_ERROR);
    }
    if (run.counters.recordsDecoded == 0) {
        PrintCounters(counters, run.counters);
        return fail(std::string(args.positionals.size() == 1 ? "the file holds" : "the files hold") +
                        " no records" + (toCsv ? "; no CSV was written" : ""),
                    CLI_FILE_ERROR);
    }
    if (toCsv) {
        std::string why;
        if (!output.Commit(&why)) return fail(why, CLI_FILE_ERROR);
    }
    PrintCounters(counters, run.counters);
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ReplayCliCommands()
{
    CliCommandSyntax replay;
    replay.words = {"replay"};
    replay.summary = "Reads capture files as one run, as the capture page's loader does but with no record limit, and "
                     "prints the stream counters.";
    replay.options = {{"--csv", "OUT", "write one CSV row per report (- for standard output; a device or FIFO is "
                                       "written through, a link followed)"},
                      {"--params", "PARAMS.xml", "trigger thresholds for strongest_range_m (default 30 dB every gate)"},
                      {"--fps", "F", "reports per second for time_s (default 7.0)"}};
    replay.positionals = {{"FILE", "capture files, read in the order given", true, true, "*.dat"}};
    replay.timeoutHelp.clear();  // reads files only; Ctrl+C stops it
    return {{replay, RunReplay}};
}
