// halvex8k fw info: what the module runs (running image, device ID, partitions), on the
// firmware page's own operations. Also the terminal's view of those operations, which
// halvex8k flash shares.
#pragma once

#include "cli_commands.h"
#include "firmware/core/firmware_downloader.h"
#include "firmware/core/firmware_reporter.h"

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <memory>
#include <string>

std::vector<CliCommand> FwCliCommands();

// IFirmwareReporter on a terminal: information lines and message boxes become lines on err
// (a box as one line "halvex8k: ..."), the download's progress a bar when stderr is a terminal
// (nothing otherwise). Ctrl+C and the deadline ask the downloader to stop between packets.
class CCliFirmwareReporter : public IFirmwareReporter {
public:
    explicit CCliFirmwareReporter(std::ostream& err) : m_err(err) {}
    void Attach(CFirmwareDownloader* downloader) { m_downloader = downloader; }
    // The whole operation's bound (--timeout); TimedOut() once it has stopped the download.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }
    bool TimedOut() const { return m_timedOut; }
    // Information lines and boxes are kept rather than printed: the caller says what failed in
    // one line of its own. The last box's text, in one line, stays in LastMessage().
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    const std::string& LastMessage() const { return m_lastMessage; }

    void SetText(const char*, const std::string&) override {}
    void SetProgress(const char* control, int64_t maximum, int64_t value) override;
    void SetVisible(const char*, bool) override {}
    void AppendInfo(const std::string& text) override;
    void SetPartitions(const std::vector<std::pair<std::string, int>>&, int) override {}
    int ShowMessage(const std::string& text, int captionId, uint32_t style) override;
    void FinishProgress();

private:
    void StopWhenAsked();

    std::ostream& m_err;
    CFirmwareDownloader* m_downloader = nullptr;
    int64_t m_maximum = 0;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
    bool m_timedOut = false;
    bool m_quiet = false;
    std::string m_lastMessage;
    struct Bar;
    std::shared_ptr<Bar> m_bar;
};

// Exit code and one line for the downloader's last failure.
int FirmwareFailureExitCode(FirmwareFailure failure);
// The port number for --port; 0 with the line printed (exit 2).
int ResolveFirmwarePort(const CliArgs& args, std::ostream& err);
