#include "cmd_flash.h"

#include "cmd_fw.h"

#include "firmware/core/firmware_image.h"
#include "firmware/core/firmware_image_check.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <ostream>

namespace {

constexpr uint32_t kBootWaitMs = 5000;
constexpr double kFlashTimeoutS = 900.0;

// Ctrl+C while the downloader works or waits (its own waits poll its stop request, not the
// command line's flag): asks it to stop within kInterruptPollMs.
class StopOnInterrupt {
public:
    explicit StopOnInterrupt(CFirmwareDownloader& fw)
        : m_thread([this, &fw] {
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_done) {
                  // Again at each poll: a download that starts clears the request.
                  if (CliInterrupted()) fw.RequestStop();
                  m_wake.wait_for(lock, std::chrono::milliseconds(kInterruptPollMs));
              }
          })
    {
    }
    ~StopOnInterrupt()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

private:
    static constexpr int kInterruptPollMs = 20;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

int RunFlash(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(args.timeoutSeconds * 1000.0));
    uint32_t partition = 0;
    if (!ParseCliUnsigned(args.Value("--partition"), &partition) || partition > 31) {
        err << "halvex8k: --partition needs a partition number from 0 to 31\n";
        return CLI_USAGE;
    }
    const std::string file = args.positionals.at(0);
    const int port = ResolveFirmwarePort(args, err);
    if (!port) return CLI_PORT_ERROR;
    // Before the module is touched: a wrong pick (a parameter file, notes) never reaches it.
    const FirmwareImageCheck check = CheckFirmwareImageFile(file);
    if (check.verdict == FirmwareImageVerdict::Unreadable) {
        err << "halvex8k: Bin file error! " << file << ": " << check.reason << "\n";
        return CLI_FILE_ERROR;
    }
    if (check.verdict != FirmwareImageVerdict::Plausible && !args.Has("--force")) {
        err << "halvex8k: Bin file error! " << file << ": " << check.reason
            << "; nothing was sent (--force flashes it anyway)\n";
        return CLI_FILE_ERROR;
    }

    CCliFirmwareReporter reporter(err);
    reporter.SetDeadline(deadline);
    CFirmwareDownloader fw(reporter);
    reporter.Attach(&fw);
    fw.SetSerialSetting(SerialSetting{port, args.baud, 8, 0, 0});
    const StopOnInterrupt stopOnInterrupt(fw);
    // A module waiting in its boot loader does not answer this (its version is unknown then).
    const std::string before = fw.ReadRunningVersion();
    // As the page does: the information first, which tells whether the module already waits
    // in its boot loader (after a download that broke off) and which partitions it has.
    if (!fw.ReadFirmwareInfo()) return FirmwareFailureExitCode(fw.LastFailure());
    const FirmwareInfo& info = fw.LastInfo();
    if (!(info.partitionMask & (1u << partition))) {
        err << "halvex8k: the module has no partition " << partition << "\n";
        return CLI_USAGE;
    }
    out << "Running: " << RunningModeName(info.runningMode) << "\n";
    if (!before.empty()) out << "Version before: " << before << "\n";
    // A Ctrl+C that came before the download: the module is not sent into its boot loader.
    if (CliInterrupted()) {
        err << "halvex8k: interrupted\n";
        return CLI_INTERRUPTED;
    }
    const bool ok = fw.DownloadImage(static_cast<int>(partition), file);
    reporter.FinishProgress();
    const FirmwareDownloadStats& st = fw.LastDownload();
    if (st.size) {
        CBaseStringA line;
        line.Format("Image: %u bytes, checksum 0x%08x, %u packets of up to %u bytes\n", st.size, st.checksum,
                    st.packets, st.packetMax);
        out << line.str();
    }
    if (!ok) {
        if (fw.LastFailure() == FirmwareFailure::Stopped) {
            if (reporter.TimedOut()) {
                err << "halvex8k: the download was not finished within the time-out of " << CliSecondsText(args.timeoutSeconds)
                    << " s (--timeout); the module waits in its boot loader: flash again to complete the update\n";
                return CLI_NO_ANSWER;
            }
            err << "halvex8k: interrupted\n";
        }
        return FirmwareFailureExitCode(fw.LastFailure());
    }
    const std::string after = fw.VersionAfterBoot(kBootWaitMs);
    if (after.empty() && CliInterrupted()) {
        err << "halvex8k: interrupted while waiting for the module to boot the new image\n";
        return CLI_INTERRUPTED;
    }
    if (after.empty()) {
        err << "halvex8k: warning: the module did not report its version after the update\n";
        return CLI_OK;
    }
    out << "Running version: " << after << "\n";
    if (before.empty()) out << "The version before the update was not known (the module was in its boot loader).\n";
    else if (before == after) out << "The version did not change: the module still reports " << after << ".\n";
    else out << "The version changed from " << before << " to " << after << ".\n";
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> FlashCliCommands()
{
    CliCommandSyntax flash;
    flash.words = {"flash"};
    flash.summary = "write a firmware image into a partition (the firmware page's download); after a "
                    "download that broke off, run it again to complete the update";
    flash.talksToModule = true;
    flash.options = {{"--partition", "N", "partition number (0 for App0)", true},
                     {"--force", "", "flash a file that does not look like an image (empty, text, larger than 8 MiB)"}};
    flash.positionals = {{"FILE", "image file (.bin)", true, false, "*.bin"}};
    // A 256 KiB image takes about 30 s at 115200 baud and six minutes at 9600.
    flash.timeoutHelp = "stop between packets when the download takes longer, exit 3 (flash again to complete)";
    flash.defaultTimeoutSeconds = kFlashTimeoutS;
    return {{flash, RunFlash}};
}
