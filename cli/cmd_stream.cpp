#include "cmd_stream.h"

#include "cli_json.h"

#include "realtime/core/raw_capture_file.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"
#include "realtime/core/report_stream_reader.h"

#include "device/common/base_string.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string RecordLine(double seconds, const RealtimeRecord& r, bool json)
{
    double moving[kRealtimeGates];
    double motionless[kRealtimeGates];
    EnergiesToDb(r.moving, moving);
    EnergiesToDb(r.motionless, motionless);
    if (json) {
        std::string j = "{\"time_s\":" + JsonNumber(seconds, 3) + ",\"state\":" + std::to_string(PresenceState(r.targetState)) +
                        ",\"flag\":" + std::to_string(r.targetState >> 4) + ",\"range_m\":" + JsonNumber(RangeMetres(r), 2) +
                        ",\"moving_db\":[";
        for (int g = 0; g < kRealtimeGates; ++g) j += (g ? "," : "") + JsonNumber(moving[g], 2);
        j += "],\"motionless_db\":[";
        for (int g = 0; g < kRealtimeGates; ++g) j += (g ? "," : "") + JsonNumber(motionless[g], 2);
        return j + "]}\n";
    }
    CBaseStringA line;
    line.Format("%9.3f  %d  %5.2f  ", seconds, PresenceState(r.targetState), RangeMetres(r));
    std::string text = line.str();
    for (int g = 0; g < kRealtimeGates; ++g) {
        CBaseStringA v;
        v.Format(" %5.1f", moving[g]);
        text += v.str();
    }
    text += "  |";
    for (int g = 0; g < kRealtimeGates; ++g) {
        CBaseStringA v;
        v.Format(" %5.1f", motionless[g]);
        text += v.str();
    }
    return text + "\n";
}

std::string CountersText(const ReportScanCounters& c, const std::string& file, bool json)
{
    if (json)
        return "{\"records_decoded\":" + std::to_string(c.recordsDecoded) +
               ",\"other_length_frames\":" + std::to_string(c.otherLengthFrames) +
               ",\"bad_tailers\":" + std::to_string(c.badTailers) + ",\"bytes_skipped\":" + std::to_string(c.bytesSkipped) +
               (file.empty() ? "" : ",\"file\":" + JsonQuote(file)) + "}\n";
    return "records decoded: " + std::to_string(c.recordsDecoded) + ", frames of other lengths: " +
           std::to_string(c.otherLengthFrames) + ", bad tailers: " + std::to_string(c.badTailers) +
           ", bytes skipped: " + std::to_string(c.bytesSkipped) + (file.empty() ? "" : ", file: " + file) + "\n";
}

int RunStream(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const bool json = args.Has("--json");
    double seconds = -1;
    if (args.Has("--seconds") && (!ParseCliNumber(args.Value("--seconds"), &seconds) || seconds <= 0)) {
        err << "halvex8k: invalid --seconds: " << args.Value("--seconds") << " (a positive number of seconds)\n";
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
    int code = s.Open();
    if (code) return s.Finish(code);
    s.EndConnect();  // the window's connect leaves the module in data transfer mode
    s.NoteModeChanged();

    std::atomic<int> stop{0};
    const Clock::time_point start = Clock::now();
    // --seconds and Ctrl+C end the stream; the loop notices within one fetch time-out.
    std::thread watcher([&] {
        while (!stop.load()) {
            if (s.Interrupted() || (seconds > 0 && Clock::now() - start >= std::chrono::duration<double>(seconds))) {
                stop.store(1);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ReportFrameScanner scanner;
    scanner.SetRecordSink([&](const RealtimeRecord& r) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        out << RecordLine(t, r, json);
        out.flush();
    });
    ReportStreamHooks hooks;
    hooks.fetchTimeoutMs = 200;
    const ReportStreamEnd end = RunReportStream(s.Device(), stop, scanner, &file, hooks);
    stop.store(1);
    watcher.join();
    out << CountersText(scanner.Counters(), path, json);
    if (file.HasFailed()) s.Err() << "halvex8k: warning: writing " << path << " failed; the file is incomplete\n";
    if (end == ReportStreamEnd::LinkLost) return s.Finish(s.Fail(CLI_PORT_ERROR, "the link to the module was lost"));
    return s.Finish(s.Interrupted() ? CLI_INTERRUPTED : CLI_OK);
}

}  // namespace

std::vector<CliCommand> StreamCliCommands()
{
    CliCommandSyntax syntax;
    syntax.words = {"stream"};
    syntax.summary = "watch the module's realtime records (Ctrl+C or --seconds ends it)";
    syntax.talksToModule = true;
    syntax.options = {
        {"--seconds", "S", "stop after S seconds (default: run until Ctrl+C)"},
        {"--json", "", "one JSON object per record, then one with the counters"},
        {"--save", "DIR", "also write the raw stream to a new RadarData_<date-time>.dat in DIR"},
    };
    return {{syntax, RunStream}};
}
