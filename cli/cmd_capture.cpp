#include "cmd_capture.h"

#include "capture/core/capture_device_stream.h"
#include "capture/core/capture_recorder.h"
#include "capture/core/capture_settings.h"
#include "cli_progress.h"
#include "params/core/param_transfer.h"
#include "device/radar_device.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

namespace {

// The library's blocks until the recording time is up, Ctrl+C, a lost link or a silent module
// raises stop. Fetches wait a fifth of a second at most, so a stop is noticed promptly.
class CTimedBlockSource : public ICaptureBlockSource {
public:
    // Both clocks start here, so the source is built just before the recording; time spent opening
    // the port would otherwise count. Seconds are cut to whole milliseconds: 2.5 gives 2500.
    CTimedBlockSource(CliSession& s, const CCaptureRecorder& recorder, double seconds, std::atomic<int>& stop)
        : m_session(s), m_recorder(recorder), m_device(s.Device(), 200), m_stop(stop),
          m_end(Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000.0))),
          m_silence(std::chrono::milliseconds(static_cast<int64_t>(s.Args().timeoutSeconds * 1000.0))),
          m_lastRecord(Clock::now())
    {
    }
    bool Fetch(const uint8_t** data, size_t* len) override
    {
        const auto now = Clock::now();
        // Only decoded records restart the silence clock, not bytes. A module that sends nothing
        // but frames of other lengths therefore still counts as silent. With a bound of 10 s and
        // the last record seen at 4 s, the first fetch after 14 s stops.
        if (m_recorder.RecordsDecoded() != m_records) {
            m_records = m_recorder.RecordsDecoded();
            m_lastRecord = now;
        }
        // Interrupted is asked rather than ShouldStop: here --timeout bounds the silence between
        // reports, while the session's deadline runs from its construction and would end a
        // recording that lasts longer.
        if (now >= m_end || m_session.Interrupted()) return Stop();
        if (!QMX_Interface_RadarDevice_IsConnected(m_session.Device())) {
            lost = true;
            return Stop();
        }
        if (now - m_lastRecord > m_silence) {
            silent = true;
            return Stop();
        }
        return m_device.Fetch(data, len);
    }
    void Commit() override { m_device.Commit(); }
    bool lost = false;
    bool silent = false;

private:
    using Clock = std::chrono::steady_clock;
    // Raises the shared flag and supplies Fetch's false result, so each reason to stop is a single
    // return.
    bool Stop()
    {
        m_stop.store(1);
        return false;
    }
    // The session, the recorder and the stop flag are held by reference and must outlive the
    // source; RunCapture declares all three before it.
    CliSession& m_session;
    const CCaptureRecorder& m_recorder;
    CDeviceBlockSource m_device;
    std::atomic<int>& m_stop;
    Clock::time_point m_end;
    Clock::duration m_silence;
    Clock::time_point m_lastRecord;
    int64_t m_records = 0;
};

// Each text ends in a space because the caller appends the failing path directly. An unlisted
// failure gives an empty text, which leaves just the path.
const char* FailureText(CaptureFailure f)
{
    switch (f) {
    case CaptureFailure::FolderCreate: return "cannot create the folder ";
    case CaptureFailure::FileCreate: return "cannot create a new capture file in ";
    case CaptureFailure::FileWrite:
    case CaptureFailure::FileClose: return "cannot write (disk full or folder not writable) ";
    default: return "";
    }
}

int RunCapture(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    double seconds = 0.0;
    if (!ParseCliNumber(args.Value("--seconds"), &seconds) || !(seconds > 0.0) || seconds > kCliMaxRunSeconds) {
        err << "halvex8k: --seconds must be a positive number of seconds, at most " << CliSecondsText(kCliMaxRunSeconds)
            << "\n";
        return CLI_USAGE;
    }
    uint32_t slice = 20;
    if (args.Has("--slice") && (!ParseCliUnsigned(args.Value("--slice"), &slice) || slice < CAPTURE_SLICE_MIN_S ||
                                slice > CAPTURE_SLICE_MAX_S)) {
        err << "halvex8k: --slice must be " << CAPTURE_SLICE_MIN_S << " to " << CAPTURE_SLICE_MAX_S << " seconds\n";
        return CLI_USAGE;
    }
    const std::string folder = args.Value("--out");
    CliSession s(args, err);
    int code = s.OpenAnswered();
    if (code) return s.Finish(code);
    RadarOperatorConfig config;  // the page's range series use the module's trigger thresholds
    ReadSetting_RadarOperatorConfig(s.Device(), &config);
    s.EndConnect();

    CCaptureSeries series;
    series.Resize(CaptureCapacity(slice, kNominalReportsPerSecond));
    CCaptureRecorder recorder(DiskCaptureFileSystem(), folder, series, config.TriggerGateThreshold);
    CliProgress progress("Recording");
    const double total = seconds;
    const auto start = std::chrono::steady_clock::now();
    recorder.onRecord = [&] {
        const double done = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        progress.Update(static_cast<uint64_t>(std::min(done, total)), static_cast<uint64_t>(std::ceil(total)));
    };
    std::atomic<int> stop{0};
    s.NoteModeChanged();
    EnterCaptureStream(s.Device());
    CTimedBlockSource source(s, recorder, seconds, stop);
    const CaptureFailure failure = RunCaptureRecording(recorder, source, stop);
    progress.Finish();
    if (!source.lost) LeaveCaptureStream(s.Device());

    for (const std::string& f : recorder.Files()) out << f << "\n";
    const ReportScanCounters c = recorder.Counters();
    // What the files hold (a full disk keeps part of a block), not what arrived.
    const uint64_t stored = static_cast<uint64_t>(std::max<int64_t>(recorder.RecordsInFiles(), 0));
    out << "records: " << stored << "\n";
    if (c.recordsDecoded > stored) out << "records received but not stored: " << c.recordsDecoded - stored << "\n";
    out << "other-length frames: " << c.otherLengthFrames << "\n"
        << "bad tailers: " << c.badTailers << "\n"
        << "false lengths: " << c.badLengths << "\n"
        << "bytes skipped: " << c.bytesSkipped << "\n"
        << "bytes dropped: " << QMX_Interface_RadarDevice_GetDroppedBytes(s.Device()) << "\n"
        << "files: " << recorder.Files().size() << "\n";
    if (failure != CaptureFailure::None)
        return s.Finish(s.Fail(CLI_FILE_ERROR, std::string("recording stopped: ") + FailureText(failure) + recorder.FailurePath() +
                                                   "; the files written before are kept"));
    if (source.lost) return s.Finish(s.Fail(CLI_PORT_ERROR, "the link to " + s.Port() + " was lost during the recording"));
    if (s.Interrupted()) return s.Finish(s.StopCode("recording"));
    if (stored < c.recordsDecoded)
        return s.Finish(s.Fail(CLI_FILE_ERROR, "the files hold " + std::to_string(stored) + " of the " +
                                                   std::to_string(c.recordsDecoded) + " records received"));
    if (source.silent || c.recordsDecoded == 0) {
        std::string text = "no report from the module on " + s.Port();
        if (c.recordsDecoded) text += " for " + CliSecondsText(args.timeoutSeconds) + " s (--timeout); the recording stopped";
        if (c.otherLengthFrames)
            text += " (" + std::to_string(c.otherLengthFrames) + " frames of other lengths: not in its report mode)";
        return s.Finish(s.Fail(CLI_NO_ANSWER, text));
    }
    return s.Finish(CLI_OK);
}

}  // namespace

std::vector<CliCommand> CaptureCliCommands()
{
    CliCommandSyntax capture;
    capture.words = {"capture"};
    capture.summary =
        "Records the module's report stream into capture files of one slice each, as the capture page does; the module "
        "is back in data transfer mode afterwards.";
    capture.talksToModule = true;
    capture.options = {{"--seconds", "S", "how long to record", true},
                       {"--slice", "S2", "seconds per capture file (10 to 86400, default 20; 7 reports a second)"},
                       {"--out", "DIR", "folder of the capture files (created when missing)", true}};
    capture.timeoutHelp = "stop with exit 3 when the module sends no report for S seconds";
    capture.defaultTimeoutSeconds = kCliReportSilenceS;
    return {{capture, RunCapture}};
}
