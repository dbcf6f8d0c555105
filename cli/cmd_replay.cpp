#include "cmd_replay.h"

#include "cli_files.h"

#include "capture/core/capture_csv.h"
#include "capture/core/capture_csv_batches.h"
#include "capture/core/capture_reader.h"
#include "capture/core/capture_row.h"
#include "params/core/param_file.h"

#include "device/common/base_string.h"

#include <functional>
#include <memory>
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

struct ReplayRun {
    ReportScanCounters counters;
    std::string failedInput;  // empty unless an input could not be read
    bool outputFailed = false;
};

// Reads every input in order as one run; each record goes to row (may be empty). Stops at the
// first unreadable input, a failing row, or Ctrl+C.
ReplayRun ReadInputs(const std::vector<std::string>& inputs, const std::function<bool(const RealtimeRecord&)>& row)
{
    ReplayRun run;
    for (const std::string& path : inputs) {
        if (CliInterrupted()) break;
        const CaptureReadResult r = ReadCaptureFile(
            path,
            [&](const RealtimeRecord& record) {
                if (row && !row(record)) {
                    run.outputFailed = true;
                    return false;
                }
                return true;
            },
            &CliInterruptFlag());
        run.counters += r.counters;
        if (!r.opened || r.readError) {
            run.failedInput = path;
            break;
        }
        if (run.outputFailed) break;
    }
    return run;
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
    std::unique_ptr<CCaptureCsvWriter> writer;
    if (toCsv) {
        std::string why;
        if (!output.Open(csv, &why)) {
            err << "halvex8k: cannot write " << csv << ": " << why << "\n";
            return CLI_FILE_ERROR;
        }
        writer = std::make_unique<CCaptureCsvWriter>(output.File(), fps);
        writer->WriteHeader();
    }
    // Rows are decoded and formatted a batch at a time on a few threads while the batch before
    // is written (the capture core's batches, as Export CSV writes them).
    int64_t rows = 0;
    CCaptureCsvRowBatches batches(fps, config.TriggerGateThreshold);
    ReplayRun run = ReadInputs(args.positionals, [&](const RealtimeRecord& record) {
        if (!writer || batches.Add(record)) return true;
        rows += batches.WriteTo(*writer, rows);
        return !writer->Failed();
    });
    if (writer) {
        // A batch may span files; the last one and the text still held go out here (not after
        // Ctrl+C: the file is abandoned then).
        if (!CliInterrupted()) {
            rows += batches.WriteTo(*writer, rows);
            batches.Finish(*writer);
        }
        if (writer->Failed() || !writer->Flush()) run.outputFailed = true;
    }
    writer.reset();

    // With the CSV on standard output the counters go to the error stream.
    std::ostream& counters = toCsv && csv == "-" ? err : out;
    const auto fail = [&](const std::string& text, int code) {
        output.Abandon();
        err << "halvex8k: " << text << "\n";
        return code;
    };
    if (CliInterrupted()) return fail("interrupted", CLI_INTERRUPTED);
    if (!run.failedInput.empty()) return fail("cannot read " + run.failedInput, CLI_FILE_ERROR);
    if (run.outputFailed) return fail("cannot write " + csv, CLI_FILE_ERROR);
    if (run.counters.recordsDecoded == 0) {
        PrintCounters(counters, run.counters);
        return fail(std::string(args.positionals.size() == 1 ? "the file holds" : "the files hold") +
                        " no records" + (toCsv ? "; no CSV was written" : ""),
                    CLI_FILE_ERROR);
    }
    if (toCsv) {
        std::string why;
        if (!output.Commit(&why)) return fail("cannot write " + csv + ": " + why, CLI_FILE_ERROR);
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
