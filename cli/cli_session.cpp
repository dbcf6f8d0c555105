#include "cli_session.h"

#include "device/radar_catalogue.h"
#include "device/radar_device.h"

#include "device/common/base_string.h"
#include "device/common/dbg_output.h"
#include "device/common/serial_ports.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <ostream>

namespace {

// The window's own time-outs for these calls.
constexpr int kAckTimeoutMs = 500;
constexpr int kSettleMs = 150;
constexpr int kFunctionModeTimeoutMs = 2000;

// Written by the signal handler and read by the interrupt watch and the operation's threads:
// an atomic that is lock-free, so the handler may touch it.
std::atomic<int> g_interrupted{0};
// Stops the build where the atomic would need a lock: a handler that interrupted the lock's holder
// could wait for ever.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<bool> g_handlersInstalled{false};

// exchange returns the earlier value, so the first signal only sets the flag and leaves the
// stopping to normal code. The next one restores the default action and raises the signal again,
// which ends the process without the closing sequence.
extern "C" void OnInterruptSignal(int sig)
{
    if (g_interrupted.exchange(1) != 0) {
        // Second Ctrl+C: the user does not want to wait for the closing sequence.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

std::string Hex16(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

}  // namespace

void InstallCliInterruptHandlers()
{
    if (g_handlersInstalled.exchange(true)) return;
    std::signal(SIGINT, OnInterruptSignal);
    std::signal(SIGTERM, OnInterruptSignal);
#if defined(SIGHUP)
    // A closed terminal: the closing sequence still runs.
    std::signal(SIGHUP, OnInterruptSignal);
#endif
}

bool CliInterrupted() { return g_interrupted.load() != 0; }

const std::atomic<int>& CliInterruptFlag() { return g_interrupted; }

// Clearing the flag also makes the next signal count as a first one again.
void SetCliInterrupted(bool interrupted) { g_interrupted.store(interrupted ? 1 : 0); }

int CliExitCodeForStatus(uint16_t status)
{
    switch (RadarOutcomeOf(status)) {
    case RadarOutcome::Ok: return CLI_OK;
    case RadarOutcome::LinkLost: return CLI_PORT_ERROR;
    case RadarOutcome::NoAnswer: return CLI_NO_ANSWER;
    case RadarOutcome::Refused: break;
    }
    // Reached for a refusal and for an outcome that has no case above.
    return CLI_REFUSED;
}

std::string CliStatusText(uint16_t status)
{
    switch (status) {
    case RADAR_STATUS_OK: return "done";
    case RADAR_STATUS_NOT_CONNECTED: return "the link was lost";
    case RADAR_STATUS_WRITE_FAILED: return "the port did not take the request";
    case RADAR_STATUS_TIMEOUT: return "no answer from the module";
    case RADAR_STATUS_MALFORMED_ACK: return "the module's answer was malformed";
    case RADAR_STATUS_BAD_LENGTH: return "the module's answer had the wrong length";
    // The number is shown both ways, for example 10 as "10 (0x000A)".
    default: return "refused by the module with status " + std::to_string(status) + " (" + Hex16(status) + ")";
    }
}

namespace {
// The system's device library behind the port list keeps process-wide state that two threads
// must not enter at once (serve opens its modules from one thread each).
std::mutex g_portListMutex;
}  // namespace

std::vector<SerialPortEntry> ListCliPorts()
{
    std::lock_guard<std::mutex> lock(g_portListMutex);
    return EnumerateSerialPorts();
}

int ResolveCliPort(const std::string& port, std::string* error)
{
    std::lock_guard<std::mutex> lock(g_portListMutex);
    for (const auto& p : EnumerateSerialPorts()) {
        if (p.name == port || p.systemPath == port || (!p.stablePath.empty() && p.stablePath == port)) return p.number;
    }
    // A path the system does not enumerate: the same rule as a path typed into the window's list.
    SerialPortEntry typed;
    if (RegisterTypedSerialPort(port, &typed, error)) return typed.number;
    return 0;
}

// The deadline is fixed here, so the time spent in Open counts towards --timeout: 2.5 s becomes
// 2500 ms from construction. The steady clock keeps it independent of changes to the system time.
CliSession::CliSession(const CliArgs& args, std::ostream& err)
    : m_args(args),
      m_err(err),
      m_port(args.port),
      m_baud(args.baud),
      m_deadline(std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<int64_t>(args.timeoutSeconds * 1000.0)))
{
    InstallCliInterruptHandlers();
    if (args.verbose) {
        DbgOutputAddCallback(&CliSession::OnLogLine, this);
        m_logging = true;
    }
}

CliSession::~CliSession()
{
    // Close comes first so that log lines of the closing sequence are still collected. The
    // callback is removed next, since it holds a pointer to this object, and the last flush then
    // writes what was queued.
    Close();
    if (m_logging) {
        DbgOutputDelCallback(&CliSession::OnLogLine);
        m_logging = false;
    }
    FlushLog();
}

void CliSession::OnLogLine(void* context, const char* data, int len)
{
    auto* self = static_cast<CliSession*>(context);
    // A negative length is treated as an empty line instead of turning into a huge size.
    std::string line(data, static_cast<size_t>(std::max(len, 0)));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The line is only queued here; FlushLog writes it later, from the code that uses the session.
    std::lock_guard<std::mutex> lock(self->m_logMutex);
    self->m_log.push_back(std::move(line));
}

void CliSession::FlushLog()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        // Taking the whole queue at once keeps the lock short, so a slow error stream does not
        // hold up code that is logging.
        lines.swap(m_log);
    }
    for (const auto& line : lines) m_err << line << "\n";
}

// Flushing before the stream is handed out keeps earlier log lines above the message that follows.
std::ostream& CliSession::Err()
{
    FlushLog();
    return m_err;
}

int CliSession::Fail(int code, const std::string& text)
{
    Err() << "halvex8k: " << text << "\n";
    return code;
}

int CliSession::FailStatus(uint16_t status, const std::string& what)
{
    // A time-out that coincides with a stop is reported as that stop, not as a silent module.
    // Other statuses keep their own text and exit code even while stopping.
    if (ShouldStop() && status == RADAR_STATUS_TIMEOUT) return StopCode(what);
    return Fail(CliExitCodeForStatus(status), what + ": " + CliStatusText(status));
}

bool CliSession::Expired() const { return std::chrono::steady_clock::now() >= m_deadline; }

int CliSession::RemainingMs() const
{
    // Rounded up, so a request cut to the deadline ends at or after it, never just before.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    // A deadline that has passed gives 0, not a negative time. With 0.4 ms left the result is 1.
    return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX));
}

// With 500 wanted and 200 ms left the result is 200; after the deadline it is 1, so a request is
// never given a time-out of zero.
int CliSession::RequestTimeoutMs(int wanted) const { return std::max(1, std::min(wanted, RemainingMs())); }

// Call this only once a stop is known: whatever is not an interruption is reported as the
// time-out. An interruption takes precedence when both apply.
int CliSession::StopCode(const std::string& what)
{
    if (Interrupted()) return Fail(CLI_INTERRUPTED, what + ": interrupted");
    return Fail(CLI_NO_ANSWER, what + ": not finished within the time-out of " + CliSecondsText(m_args.timeoutSeconds) +
                                   " s (--timeout)");
}

int CliSession::Open()
{
    std::string error;
    const int number = ResolveCliPort(m_port, &error);
    if (number <= 0) return Fail(CLI_PORT_ERROR, error);
    m_device = QMX_Interface_RadarDevice_Serial_Create();
    m_closed = false;
    if (!QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, number, m_baud, 8, 0, 0, RADAR_PROTOCOL_VERSION_2, 1,
                                                        1, 1, kAckTimeoutMs, kSettleMs)) {
        CBaseStringA text;
        QMX_Interface_RadarDevice_GetLastError(m_device, text);
        QMX_Interface_RadarDevice_Serial_Destroy(m_device);
        m_device = nullptr;
        return Fail(CLI_PORT_ERROR, text.IsEmpty() ? "Cannot open " + m_port : text.str());
    }
    // The open sent the command-mode request: from here on the closing sequence is owed.
    m_inCommandMode = true;
    m_modeChanged = true;
    StartInterruptWatch();
    if (Interrupted()) return StopCode("opening " + m_port);
    return CLI_OK;
}

int CliSession::OpenAnswered()
{
    if (int code = Open()) return code;
    if (QMX_Interface_RadarDevice_HasAnswered(m_device)) return CLI_OK;
    return NoAnswerToCommandMode();
}

int CliSession::NoAnswerToCommandMode()
{
    return Fail(CLI_NO_ANSWER, "no answer from the module on " + m_port + " to command mode (check the port and the "
                                                                          "baud rate " +
                                   std::to_string(m_baud) + ")");
}

std::string CliSession::Version() const
{
    CBaseStringA text;
    if (m_device) QMX_Interface_RadarDevice_GetVersion(m_device, text);
    return text.IsEmpty() ? "Unknown" : text.str();
}

std::string CliSession::SerialNumberAsGiven() const
{
    CBaseStringA text;
    if (m_device) QMX_Interface_RadarDevice_GetSerialNumber(m_device, text);
    return text.str();
}

size_t CliSession::SerialNumberLength() const
{
    return m_device ? QMX_Interface_RadarDevice_GetSerialNumberLength(m_device) : 0;
}

std::string CliSession::SerialNumber() const
{
    std::string text;
    for (const char c : SerialNumberAsGiven())
        if (c >= 0x20 && c < 0x7F) text.push_back(c);
    return text.empty() ? "Unknown" : text;
}

bool CliSession::EndConnect()
{
    if (!m_device || !QMX_Interface_RadarDevice_IsConnected(m_device)) return false;
    const bool ok = QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(m_device) != 0;
    QMX_Interface_RadarDevice_StopCmdMode(m_device, kAckTimeoutMs);
    m_inCommandMode = false;
    // A link gone meanwhile is the closing sequence's to report.
    if (!ok && QMX_Interface_RadarDevice_IsConnected(m_device))
        Err() << "halvex8k: warning: the module did not take the data transfer mode\n";
    return ok;
}

int CliSession::EnterCommandMode()
{
    if (!m_device || !QMX_Interface_RadarDevice_IsConnected(m_device))
        return Fail(CLI_PORT_ERROR, "the link to " + m_port + " was lost");
    m_inCommandMode = true;
    m_modeChanged = true;
    if (QMX_Interface_RadarDevice_StartCmdMode(m_device, RADAR_PROTOCOL_VERSION_2, kAckTimeoutMs, kSettleMs))
        return CLI_OK;
    if (!QMX_Interface_RadarDevice_IsConnected(m_device))
        return Fail(CLI_PORT_ERROR, "the link to " + m_port + " was lost");
    if (Interrupted()) return StopCode("entering command mode");
    return NoAnswerToCommandMode();
}

void CliSession::LeaveCommandMode()
{
    if (!m_device || !QMX_Interface_RadarDevice_IsConnected(m_device)) return;
    QMX_Interface_RadarDevice_StopCmdMode(m_device, kAckTimeoutMs);
    m_inCommandMode = false;
}

void CliSession::StartInterruptWatch()
{
    if (m_watch.joinable()) return;
    // Plain assignment is enough, as no watch thread exists at this point.
    m_watchStop = false;
    IRadarDevice* dev = m_device;
    // Polls the flag because a signal handler may not notify a condition variable. The thread ends
    // after one cancel but stays joinable until StopInterruptWatch.
    m_watch = std::thread([this, dev] {
        std::unique_lock<std::mutex> lock(m_watchMutex);
        while (!m_watchStop) {
            if (CliInterrupted()) {
                QMX_Interface_RadarDevice_CancelWait(dev);
                return;
            }
            // Releases the mutex while waiting, so StopInterruptWatch can set m_watchStop and end
            // the wait before the 20 ms are over.
            m_watchCv.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_watchStop; });
        }
    });
}

void CliSession::StopInterruptWatch()
{
    if (!m_watch.joinable()) return;
    {
        // Setting the flag under the mutex keeps the notification from falling between the
        // thread's test and its wait.
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchStop = true;
    }
    m_watchCv.notify_all();
    // The thread uses the raw device pointer, so it must have ended before Close destroys the
    // device.
    m_watch.join();
}

bool CliSession::Close()
{
    // The closing sequence's own requests are never cut short.
    StopInterruptWatch();
    if (!m_device || m_closed) return m_functionModeOk;
    m_closed = true;
    IRadarDevice* dev = m_device;
    const bool up = QMX_Interface_RadarDevice_IsConnected(dev) != 0;
    // A module that never sent an answer (late or not) would only make each step wait its
    // time-out; one that did may have acted on every request, so it is released.
    const bool owed = m_modeChanged && QMX_Interface_RadarDevice_HasAnswered(dev) != 0;
    const bool ask = up && owed;
    // Gone before the sequence could start: the module keeps whatever mode it was left in.
    m_closing = owed && !up ? CloseOutcome::LinkLost : CloseOutcome::Done;
    if (ask) {
        if (m_inCommandMode) {
            QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(dev);
            QMX_Interface_RadarDevice_StopCmdMode(dev, kAckTimeoutMs);
            m_inCommandMode = false;
        }
        QMX_Interface_RadarDevice_StartCmdMode(dev, RADAR_PROTOCOL_VERSION_2, kAckTimeoutMs, kSettleMs);
        const uint16_t id = PARAM_FUNCTION_MODE;
        const uint32_t mode = RADAR_FUNCTION_MODE_FUNCTION;
        const uint16_t status = QMX_Interface_RadarDevice_Protocol_SetParameterStatus(
            dev, RADAR_CMD_SET_FUNCTION_MODE, 1, &id, &mode, kFunctionModeTimeoutMs);
        m_closingStatus = status;
        // A module left in command mode answers commands only, which the next user of the port
        // cannot tell from a module that does nothing: its leave is checked like the write, and
        // given as long (a slow module that answers the write late answers the leave late too).
        const uint16_t left = QMX_Interface_RadarDevice_StopCmdModeStatus(dev, kFunctionModeTimeoutMs);
        if (!QMX_Interface_RadarDevice_IsConnected(dev)) m_closing = CloseOutcome::LinkLost;
        else if (status != 0 && RadarOutcomeOf(status) == RadarOutcome::Refused) m_closing = CloseOutcome::Refused;
        else if (status != 0) m_closing = CloseOutcome::NoAnswer;
        else if (left != 0) {
            m_closingStatus = left;
            m_closing = RadarOutcomeOf(left) == RadarOutcome::Refused ? CloseOutcome::LeaveRefused
                                                                      : CloseOutcome::LeaveNoAnswer;
        }
    }
    m_functionModeOk = m_closing == CloseOutcome::Done;
    QMX_Interface_RadarDevice_Serial_Close(dev);
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    m_device = nullptr;
    return m_functionModeOk;
}

int CliSession::Finish(int code)
{
    const bool ok = Close();
    if (!ok) {
        std::string text;
        int closingCode = CLI_REFUSED;
        switch (m_closing) {
        case CloseOutcome::LinkLost:
            text = "the link to " + m_port + " was lost before the module was returned to its function mode: it may "
                                             "still be streaming or in command mode";
            closingCode = CLI_PORT_ERROR;
            break;
        case CloseOutcome::NoAnswer:
            text = "the module did not answer its return to function mode (" + CliStatusText(m_closingStatus) +
                   "): it may still be streaming or in command mode";
            closingCode = CLI_NO_ANSWER;
            break;
        case CloseOutcome::LeaveNoAnswer:
            text = "the module did not answer the closing leave of command mode (" + CliStatusText(m_closingStatus) +
                   "): it may still be in command mode";
            closingCode = CLI_NO_ANSWER;
            break;
        case CloseOutcome::LeaveRefused:
            text = "the module refused the closing leave of command mode (" + CliStatusText(m_closingStatus) +
                   "): it may still be in command mode";
            break;
        default:
            text = "the module did not return to its function mode (" + CliStatusText(m_closingStatus) + ")";
            break;
        }
        if (code == CLI_OK) return Fail(closingCode, text);
        // A lost link the operation has already reported needs no second line.
        if (!(m_closing == CloseOutcome::LinkLost && code == CLI_PORT_ERROR)) Err() << "halvex8k: warning: " << text << "\n";
    }
    FlushLog();
    return code;
}
