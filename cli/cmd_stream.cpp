#include "cmd_stream.h"

#include "cli_json.h"
#include "cli_param_transfer.h"
#include "cli_stream_line.h"

#include "realtime/core/raw_capture_file.h"
#include "realtime/core/report_frame_scanner.h"
#include "realtime/core/report_stream_reader.h"

#include "device/radar_device.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string CountersText(const ReportScanCounters& c, uint64_t droppedBytes, const std::string& file, bool json)
{
    if (json)
        return "{\"records_decoded\":" + std::to_string(c.recordsDecoded) +
               ",\"other_length_frames\":" + std::to_string(c.otherLengthFrames) +
               ",\"bad_tailers\":" + std::to_string(c.badTailers) +
               ",\"false_lengths\":" + std::to_string(c.badLengths) + ",\"bytes_skipped\":" + std::to_string(c.bytesSkipped) +
               ",\"bytes_dropped\":" + std::to_string(droppedBytes) + (file.empty() ? "" : ",\"file\":" + JsonQuote(file)) + "}\n";
    return "records decoded: " + std::to_string(c.recordsDecoded) + ", frames of other lengths: " +
           std::to_string(c.otherLengthFrames) + ", bad tailers: " + std::to_string(c.badTailers) +
           ", false lengths: " + std::to_string(c.badLengths) + ", bytes skipped: " + std::to_string(c.bytesSkipped) +
           ", bytes dropped: " + std::to_string(droppedBytes) + (file.empty() ? "" : ", file: " + file) + "\n";
}

int RunStream(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const bool json = args.Has("--json");
    const StreamLineKind kind =
        json ? StreamLineKind::Json : args.Has("--wide") ? StreamLineKind::Wide
                                                         : StreamLineKind::Compact;
    double seconds = -1;
    if (args.Has("--seconds") && (!ParseCliNumber(args.Value("--seconds"), &seconds) || seconds <= 0 ||
                                  seconds > kCliMaxRunSeconds)) {
        err << "halvex8k: invalid --seconds: " << args.Value("--seconds") << " (a positive number of seconds, at most "
            << kCliMaxRunSeconds << ")\n";
        return CLI_USAGE;
    }
    // The file comes first: a folder that cannot take it stops before the module is touched.
    RawCaptureFile file;
    if (args.Has("--save") && !file.Create(args.Value("--save"))) {
        err << "halvex8k: cannot create a capture file in " << args.Value("--save") << "\n";
        return CLI_FILE_ERROR;
    }
    const std::string path = file.Path();

    CliSession s(args, err);
    int code = s.OpenAnswered();
    if (code) return s.Finish(code);
    // The thresholds the compact line measures margins against, read as the window's connect does.
    RadarOperatorConfig thresholds;
    code = CliTransferFailure(s, ReadParamsFromDevice(s.Device(), &thresholds, CliTransferControl(s)),
                              "reading the thresholds");
    if (code) return s.Finish(code);
    s.EndConnect();  // the window's connect leaves the module in data transfer mode
    s.NoteModeChanged();

    std::atomic<int> stop{0};
    std::atomic<bool> silent{false};
    std::atomic<bool> outputClosed{false};
    const Clock::time_point start = Clock::now();
    std::atomic<int64_t> lastRecordMs{0};  // since start: the first record is awaited as long as any other
    const auto sinceStartMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    const int64_t silenceMs = static_cast<int64_t>(args.timeoutSeconds * 1000.0);
    // --seconds, Ctrl+C, a closed output and a silent module end the stream; the loop notices
    // within one fetch time-out.
    std::mutex watchMutex;
    std::condition_variable watchCv;
    std::thread watcher([&] {
        std::unique_lock<std::mutex> lock(watchMutex);
        while (!stop.load()) {
            if (s.Interrupted() || (seconds > 0 && Clock::now() - start >= std::chrono::duration<double>(seconds))) {
                stop.store(1);
                break;
            }
            if (sinceStartMs() - lastRecordMs.load() > silenceMs) {
                silent.store(true);
                stop.store(1);
                break;
            }
            watchCv.wait_for(lock, std::chrono::milliseconds(20), [&] { return stop.load() != 0; });
        }
    });
    ReportFrameScanner scanner;
    bool headed = false;
    bool saveFailed = false;  // the blocks, the records and the file go on one thread
    scanner.SetRecordSink([&](const RealtimeRecord& r) {
        lastRecordMs.store(sinceStartMs());
        if (outputClosed.load() || saveFailed) return;
        if (!headed) out << StreamHeaderLine(kind);
        headed = true;
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        out << StreamRecordLine(kind, t, r, thresholds);
        out.flush();
        // A reader that went away (| head) ends the stream as Ctrl+C does.
        if (!out.good()) {
            outputClosed.store(true);
            stop.store(1);
        }
    });
    // A file that cannot take a block ends the stream there, as a full disk ends a capture:
    // nothing is printed that the file does not hold.
    struct SaveWatch {
        RawCaptureFile* file;
        bool* failed;
        std::atomic<int>* stop;
    } saveWatch{&file, &saveFailed, &stop};
    ReportStreamHooks hooks;
    hooks.fetchTimeoutMs = 200;
    hooks.context = &saveWatch;
    hooks.onBlock = [](void* context, const uint8_t*, size_t) {
        auto* w = static_cast<SaveWatch*>(context);
        if (!w->file->HasFailed()) return;
        *w->failed = true;
        w->stop->store(1);
    };
    const ReportStreamEnd end = RunReportStream(s.Device(), stop, scanner, &file, hooks);
    {
        std::lock_guard<std::mutex> lock(watchMutex);
        stop.store(1);
    }
    watchCv.notify_all();
    watcher.join();
    const ReportScanCounters counters = scanner.Counters();
    if (!outputClosed.load())
        out << CountersText(counters, QMX_Interface_RadarDevice_GetDroppedBytes(s.Device()), path, json) << std::flush;
    if (end == ReportStreamEnd::LinkLost) return s.Finish(s.Fail(CLI_PORT_ERROR, "the link to the module was lost"));
    if (file.HasFailed())
        return s.Finish(s.Fail(CLI_FILE_ERROR, "writing " + path + " failed (disk full?); the file holds the stream "
                                                                   "up to the failure"));
    if (outputClosed.load() || s.Interrupted()) return s.Finish(CLI_INTERRUPTED);
    if (silent.load() || counters.recordsDecoded == 0) {
        std::string text = "no report from the module on " + s.Port();
        if (silent.load()) text += " for " + CliSecondsText(args.timeoutSeconds) + " s (--timeout)";
        if (counters.otherLengthFrames)
            text += " (" + std::to_string(counters.otherLengthFrames) + " frames of other lengths: not in its report mode)";
        return s.Finish(s.Fail(CLI_NO_ANSWER, text));
    }
    return s.Finish(CLI_OK);
}

}  // namespace

std::vector<CliCommand> StreamCliCommands()
{
    CliCommandSyntax syntax;
    syntax.words = {"stream"};
    syntax.summary = "Prints the module's realtime records as the realtime page receives them, one compact line "
                     "each (--wide: every gate's energy), until --seconds, Ctrl+C or a closed output (exit 130 for "
                     "the last two).";
    syntax.talksToModule = true;
    syntax.options = {
        {"--seconds", "S", "stop after S seconds (default: run until Ctrl+C)"},
        {"--wide", "", "every gate's moving and motionless energy on each line (about 230 columns)"},
        {"--json", "", "one JSON object per record, then one with the counters"},
        {"--save", "DIR", "also write the raw stream to a new RadarData_<date-time>.dat in DIR"},
    };
    syntax.timeoutHelp = "end with exit 3 when the module sends no report for S seconds";
    syntax.defaultTimeoutSeconds = kCliReportSilenceS;
    return {{syntax, RunStream}};
}
