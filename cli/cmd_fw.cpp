#include "cmd_fw.h"

#include "cli_json.h"
#include "cli_progress.h"
#include "firmware/core/firmware_image.h"

#include <ostream>

// Created only on a terminal and dropped by FinishProgress, so a set m_bar tells the other methods
// that a bar may be on the screen.
struct CCliFirmwareReporter::Bar {
    CliProgress progress{"Flashing"};
};

namespace {

// Only the end is trimmed; leading spaces stay. A text of nothing but spaces and line ends becomes
// empty, which AppendInfo uses to drop it.
std::string Trimmed(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n' || text[end - 1] == ' ')) --end;
    return text.substr(0, end);
}

// Bit i stands for partition i: a mask of 5 gives "App0 App2", and 0 gives "none".
std::string PartitionList(uint32_t mask)
{
    std::string s;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i)) s += (s.empty() ? "" : " ") + std::string("App") + std::to_string(i);
    return s.empty() ? "none" : s;
}

// The one line of a failed fw info: the query that failed and how.
std::string InfoFailureLine(const CliArgs& args, const CFirmwareDownloader& fw, const CCliFirmwareReporter& reporter)
{
    const FirmwareInfo& info = fw.LastInfo();
    const std::string query = !info.haveMode       ? "the running-mode query"
                              : !info.haveDeviceId ? "the device-ID query"
                                                   : "the partition query";
    switch (fw.LastFailure()) {
    case FirmwareFailure::NoAnswer:
        return "fw info: no answer from the module on " + args.port + " to " + query + " (check the port and the baud rate " +
               std::to_string(args.baud) + ")";
    case FirmwareFailure::LinkLost: return "fw info: the link to " + args.port + " was lost at " + query;
    case FirmwareFailure::Refused: return "fw info: " + query + ": " + CliStatusText(fw.LastStatus());
    default:
        return reporter.LastMessage().empty() ? "fw info: the module on " + args.port + " did not give its information"
                                              : reporter.LastMessage();
    }
}

int RunFwInfo(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const int port = ResolveFirmwarePort(args, err);
    if (!port) return CLI_PORT_ERROR;
    CCliFirmwareReporter reporter(err);
    reporter.SetQuiet(!args.verbose);  // the page's log lines, with --verbose only
    CFirmwareDownloader fw(reporter);
    fw.SetSerialSetting(SerialSetting{port, args.baud, 8, 0, 0});
    const bool ok = fw.ReadFirmwareInfo();
    const FirmwareInfo& info = fw.LastInfo();
    const bool boxShown = args.verbose && !reporter.LastMessage().empty();  // already its line
    if (!ok && !boxShown) err << "halvex8k: " << InfoFailureLine(args, fw, reporter) << "\n";
    if (!info.haveMode) return FirmwareFailureExitCode(fw.LastFailure());  // nothing learnt to print
    if (args.Has("--json")) {
        std::string j = "{\"running\":" + JsonQuote(info.haveMode ? RunningModeName(info.runningMode) : "Unknown");
        if (info.haveDeviceId) j += ",\"device_id\":" + std::to_string(info.deviceId);
        if (info.haveMask) {
            j += ",\"partitions\":[";
            bool first = true;
            for (int i = 0; i < 32; ++i)
                if (info.partitionMask & (1u << i)) {
                    j += std::string(first ? "" : ",") + std::to_string(i);
                    first = false;
                }
            j += "]";
        }
        out << j << "}\n";
    } else {
        out << "Running: " << (info.haveMode ? RunningModeName(info.runningMode) : "Unknown") << "\n";
        if (info.haveDeviceId) {
            CBaseStringA id;
            id.Format("0x%x", info.deviceId);
            out << "Device ID: " << id.str() << "\n";
        }
        if (info.haveMask) out << "Partitions: " << PartitionList(info.partitionMask) << "\n";
        if (info.haveMode && info.runningMode == kRunningModeBootLoader)
            out << "The module waits in its boot loader: flash an image to complete the update.\n";
    }
    return ok ? CLI_OK : FirmwareFailureExitCode(fw.LastFailure());
}

}  // namespace

void CCliFirmwareReporter::StopWhenAsked()
{
    if (!m_downloader) return;
    if (CliInterrupted()) m_downloader->RequestStop();
    // The deadline asks for a stop once and records it in m_timedOut, by which the caller later
    // recognises the cause.
    if (!m_timedOut && std::chrono::steady_clock::now() >= m_deadline) {
        m_timedOut = true;
        m_downloader->RequestStop();
    }
}

void CCliFirmwareReporter::SetProgress(const char* control, int64_t maximum, int64_t value)
{
    // Comes before the filter on the control's name, so progress of every control is a chance to
    // stop.
    StopWhenAsked();
    if (std::string(control) != "DownloadProgress") return;
    // A maximum of zero or more starts a new bar; a negative one means that only the value moved,
    // and the stored maximum still applies.
    if (maximum >= 0) {
        m_maximum = maximum;
        // Scripts and logs get no progress lines (the result lines say what happened).
        if (CliProgress::StderrIsTerminal()) m_bar = std::make_shared<Bar>();
    }
    if (m_bar) m_bar->progress.Update(static_cast<uint64_t>(value), static_cast<uint64_t>(m_maximum));
}

void CCliFirmwareReporter::FinishProgress() { m_bar.reset(); }

void CCliFirmwareReporter::AppendInfo(const std::string& text)
{
    StopWhenAsked();
    const std::string line = Trimmed(text);
    if (line.empty() || m_quiet) return;
    if (m_bar) m_bar->progress.Finish();
    m_err << line << "\n";
}

int CCliFirmwareReporter::ShowMessage(const std::string& text, int, uint32_t)
{
    // A box's lines (the message, then its cause) make one error line.
    m_lastMessage.clear();
    for (const char c : Trimmed(text)) {
        if (c != '\r' && c != '\n') m_lastMessage += c;
        else if (!m_lastMessage.empty() && m_lastMessage.back() != ' ') m_lastMessage += ' ';
    }
    if (m_quiet) return 1;
    if (m_bar) m_bar->progress.Finish();
    m_err << "halvex8k: " << m_lastMessage << "\n";
    return 1;
}

int FirmwareFailureExitCode(FirmwareFailure failure)
{
    switch (failure) {
    case FirmwareFailure::None: return CLI_OK;
    case FirmwareFailure::NoPort:
    case FirmwareFailure::PortOpen:
    case FirmwareFailure::LinkLost: return CLI_PORT_ERROR;
    case FirmwareFailure::NoPartition: return CLI_USAGE;
    case FirmwareFailure::File: return CLI_FILE_ERROR;
    case FirmwareFailure::NoAnswer: return CLI_NO_ANSWER;
    case FirmwareFailure::Refused: return CLI_REFUSED;
    case FirmwareFailure::Stopped: return CLI_INTERRUPTED;
    }
    // Reached only by a value outside the enumerators above. Without a default case, compilers can
    // warn when a new one is not handled.
    return CLI_REFUSED;
}

// Zero means that the error line is already printed, so callers just return CLI_PORT_ERROR.
int ResolveFirmwarePort(const CliArgs& args, std::ostream& err)
{
    std::string error;
    const int port = ResolveCliPort(args.port, &error);
    if (!port) err << "halvex8k: " << error << "\n";
    return port;
}

std::vector<CliCommand> FwCliCommands()
{
    CliCommandSyntax info;
    info.words = {"fw", "info"};
    info.summary = "show the running image, the device ID and the partitions (the firmware page's information)";
    info.talksToModule = true;
    info.options = {{"--json", "", "one JSON object"}};
    // Three requests, each with the firmware page's own bound (3.5 s): nothing to cut short.
    info.timeoutHelp.clear();
    return {{info, RunFwInfo}};
}
