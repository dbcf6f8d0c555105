// A halvex8k sub-command's session with the module: port resolution and opening through the
// radar device library, the window's command-mode brackets, the closing sequence, the
// operation's deadline (--timeout), Ctrl+C, and the mapping of outcomes to exit codes.
//
// Typical use (the window's connect, a page operation, the window's disconnect):
//
//     CliSession s(args, err);
//     if (int code = s.Open()) return code;          // port open, command mode entered
//     ...                                            // work in command mode, polling s.ShouldStop()
//     s.EndConnect();                                // data transfer mode, leave command mode
//     return s.Finish(code);                         // closing sequence, then the exit code
//
// The closing sequence (Finish, Close, the destructor; whichever comes first) runs on every path
// once the port is open, whatever happened before: if command mode may still be on, data
// transfer mode and leave command mode; then, as the main window's disconnect does, enter
// command mode, function mode (100), leave command mode; then the port closes. A lost link
// skips the module's steps; a module that never answered anything is not asked again. Each
// step is bounded by its own time-out, not by --timeout, so a late Ctrl+C or an expired
// deadline never leaves the module in command mode. Ctrl+C during an operation ends the request
// that is waiting at once (the operation then stops at its next ShouldStop check).
//
// Errors are one line on err, "halvex8k: ...". Fail*/Stop* print the line and return the code.
#pragma once

#include "cli_options.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IRadarDevice;

// Exit codes shared by every sub-command.
constexpr int CLI_OK = 0;
constexpr int CLI_USAGE = 1;
constexpr int CLI_PORT_ERROR = 2;  // port missing, busy, permission denied, link lost
constexpr int CLI_NO_ANSWER = 3;  // no answer within the time-out (or the whole operation's)
constexpr int CLI_REFUSED = 4;  // refused by the module (non-zero status) or not verified
constexpr int CLI_FILE_ERROR = 5;  // file missing, malformed, not writable, would be replaced
constexpr int CLI_INTERRUPTED = 130;  // SIGINT/SIGTERM (after the closing sequence)
constexpr int CLI_WRITE_REFUSED = CLI_REFUSED;

// SIGINT, SIGTERM and SIGHUP set a flag instead of ending the process (a second one ends it at once).
// Installed by CliSession and by main; harmless to call again.
void InstallCliInterruptHandlers();
bool CliInterrupted();
// The flag itself, for loops that take a stop flag (nonzero once interrupted).
const std::atomic<int>& CliInterruptFlag();
// Tests: raise or clear the flag as a signal would.
void SetCliInterrupted(bool interrupted);

// The exit code of a library status (RADAR_STATUS_*, or the module's own non-zero status):
// 0 ok, 2 not connected or write failed, 3 time-out, 4 anything the module answered wrongly.
int CliExitCodeForStatus(uint16_t status);
// "no answer", "the link was lost", "refused with status 3", ...
std::string CliStatusText(uint16_t status);

// The port number for a name ("ttyUSB0", "COM3") or a device path ("/dev/pts/3"); 0 with a
// text when there is no such port.
int ResolveCliPort(const std::string& port, std::string* error);
// The system's port list (EnumerateSerialPorts), one caller at a time, as ResolveCliPort.
std::vector<struct SerialPortEntry> ListCliPorts();

class CliSession {
public:
    CliSession(const CliArgs& args, std::ostream& err);
    ~CliSession();  // Close()
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Opens the port as the main window's connect does (command mode entered, version and
    // serial number read). 0, or the exit code with its line printed.
    int Open();
    // Open, and exit 3 at once (with its line) when the module answered nothing: for commands
    // that would otherwise wait for reports from a module that cannot be switched to send them.
    int OpenAnswered();
    IRadarDevice* Device() const { return m_device; }
    const std::string& Port() const { return m_port; }
    uint32_t Baud() const { return m_baud; }
    std::string Version() const;  // "Unknown" when not read
    std::string SerialNumber() const;  // "Unknown" when not read; printable ASCII only, for showing
    std::string SerialNumberAsGiven() const;  // every byte the module gave; empty when not read
    size_t SerialNumberLength() const;  // as the module gave it, also when too long to read

    // The end of the window's connect: data transfer mode, leave command mode. False (with a
    // warning line) when the module did not take the data transfer mode.
    bool EndConnect();
    // A page operation's bracket: enter command mode (0 or exit code) ... leave it.
    int EnterCommandMode();
    void LeaveCommandMode();
    // For sub-commands that switch the module's mode themselves (ABD report stream, ...): the
    // closing sequence then runs even if the module has not answered before.
    void NoteModeChanged() { m_modeChanged = true; }

    // Closing sequence, then code, or (when code is 0) the closing sequence's failure with its
    // line: exit 2 when the link went before or during it, 3 when the module did not answer its
    // function mode or the last leave of command mode, 4 when it refused either.
    int Finish(int code);
    // Closing sequence; true when the module took its function mode (or was not asked).
    bool Close();

    // Deadline (--timeout, from construction) and Ctrl+C.
    bool Interrupted() const { return CliInterrupted(); }
    bool Expired() const;
    bool ShouldStop() const { return Interrupted() || Expired(); }
    int RemainingMs() const;
    // wanted, cut to what is left of the deadline (at least 1 ms).
    int RequestTimeoutMs(int wanted) const;
    // Prints why the operation stopped ("interrupted", "no answer within 30 s") and returns
    // CLI_INTERRUPTED or CLI_NO_ANSWER.
    int StopCode(const std::string& what);

    // "halvex8k: text"; returns code.
    int Fail(int code, const std::string& text);
    // "halvex8k: what: <status text>"; returns CliExitCodeForStatus(status), or StopCode
    // when the operation was cut short by Ctrl+C or the deadline.
    int FailStatus(uint16_t status, const std::string& what);
    // The error stream; with --verbose, library log lines gathered so far are written first.
    std::ostream& Err();
    const CliArgs& Args() const { return m_args; }

private:
    int NoAnswerToCommandMode();
    static void OnLogLine(void* context, const char* data, int len);
    void FlushLog();
    // Ends the request that is waiting when Ctrl+C comes, so the operation stops at once.
    void StartInterruptWatch();
    void StopInterruptWatch();

    CliArgs m_args;
    std::ostream& m_err;
    std::string m_port;
    uint32_t m_baud;
    std::chrono::steady_clock::time_point m_deadline;
    IRadarDevice* m_device = nullptr;
    bool m_inCommandMode = false;
    bool m_modeChanged = false;
    bool m_closed = false;
    bool m_functionModeOk = true;
    // How the closing sequence ended: the function-mode write or the last leave refused (its
    // status) or not answered, or the link gone before or while it ran.
    enum class CloseOutcome { Done,
                              Refused,
                              NoAnswer,
                              LinkLost,
                              LeaveNoAnswer,
                              LeaveRefused };
    CloseOutcome m_closing = CloseOutcome::Done;
    uint16_t m_closingStatus = 0;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
    bool m_logging = false;
    std::thread m_watch;
    std::mutex m_watchMutex;
    std::condition_variable m_watchCv;
    bool m_watchStop = false;
};
