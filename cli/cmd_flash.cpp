/*
 * Writes an image file into one partition of the module and reports the version it runs before and
 * after. RunFlash first settles what needs no module: the partition number, the port and the image
 * check. It then reads the running version, lets CFirmwareDownloader read the module's information
 * and send the image, and waits for the module to answer again. RunningVersion closes the port
 * after each try, which leaves it free for the downloader. The reporter carries the deadline and
 * Ctrl+C into the download.
 */
#include "cmd_flash.h"

#include "cmd_fw.h"

#include "firmware/core/firmware_image.h"
#include "firmware/core/firmware_image_check.h"
#include "device/radar_device.h"
#include "device/common/time_utils.h"

#include <chrono>
#include <ostream>

namespace {

constexpr uint64_t kBootWaitMs = 5000;
constexpr double kFlashTimeoutS = 900.0;

// The version the module's application reports, tried until waitMs has passed; empty when it
// does not answer (in its boot loader, still booting).
std::string RunningVersion(int port, uint32_t baud, uint64_t waitMs)
{
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    std::string version;
    const uint64_t deadline = MS_GetTime() + waitMs;
    // The first flag grants one try even when waitMs is 0. With 5000, tries repeat after pauses of
    // 300 ms until the time has passed; one already under way is finished, so the call can take
    // somewhat longer. Ctrl+C prevents the next try, including the first.
    for (bool first = true; version.empty() && (first || MS_GetTime() < deadline) && !CliInterrupted(); first = false) {
        if (!first) HQ_Sleep(300);
        if (QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, baud, 8, 0, 0, 2, 0, 1, 0, 500, 50)) {
            CBaseStringA v;
            QMX_Interface_RadarDevice_GetVersion(dev, v);
            version = v.str();
            // Closed even when no version came back, so that the next round can open the port
            // afresh.
            QMX_Interface_RadarDevice_Serial_Close(dev);
        }
    }
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    return version;
}

int RunFlash(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    // Taken before anything else, so the image check and the first version read count towards
    // --timeout. The wait after the update does not: it has its own bound, kBootWaitMs.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int64_t>(args.timeoutSeconds * 1000.0));
    uint32_t partition = 0;
    // The limit of 31 keeps the later shift within the 32 bits of the partition mask; partition 2,
    // for example, tests the value 4.
    if (!ParseCliUnsigned(args.Value("--partition"), &partition) || partition > 31) {
        err << "halvex8k: --partition needs a partition number from 0 to 31\n";
        return CLI_USAGE;
    }
    const std::string file = args.positionals.at(0);
    const int port = ResolveFirmwarePort(args, err);
    if (!port) return CLI_PORT_ERROR;
    // Before the module is touched: a wrong pick (a parameter file, notes) never reaches it.
    const FirmwareImageCheck check = CheckFirmwareImageFile(file);
    // An unreadable file ends here even with --force, which overrides only the doubts about a
    // file's content.
    if (check.verdict == FirmwareImageVerdict::Unreadable) {
        err << "halvex8k: Bin file error! " << file << ": " << check.reason << "\n";
        return CLI_FILE_ERROR;
    }
    if (check.verdict != FirmwareImageVerdict::Plausible && !args.Has("--force")) {
        err << "halvex8k: Bin file error! " << file << ": " << check.reason
            << "; nothing was sent (--force flashes it anyway)\n";
        return CLI_FILE_ERROR;
    }

    // A module waiting in its boot loader does not answer this (its version is unknown then).
    const std::string before = RunningVersion(port, args.baud, 0);
    CCliFirmwareReporter reporter(err);
    reporter.SetDeadline(deadline);
    CFirmwareDownloader fw(reporter);
    // The two need each other: the downloader takes the reporter when it is built, and the
    // reporter gets the downloader afterwards. Until then StopWhenAsked has nothing to stop and
    // returns at once.
    reporter.Attach(&fw);
    fw.SetSerialSetting(SerialSetting{port, args.baud, 8, 0, 0});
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
    const bool ok = fw.DownloadImage(static_cast<int>(partition), file);
    reporter.FinishProgress();
    const FirmwareDownloadStats& st = fw.LastDownload();
    // Printed for a failed download too, as long as an image size was recorded.
    if (st.size) {
        CBaseStringA line;
        line.Format("Image: %u bytes, checksum 0x%08x, %u packets of up to %u bytes\n", st.size, st.checksum,
                    st.packets, st.packetMax);
        out << line.str();
    }
    if (!ok) {
        // Ctrl+C and the deadline both end as Stopped, and only TimedOut tells them apart. An
        // interruption falls through to the common mapping, which gives 130.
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
    const std::string after = RunningVersion(port, args.baud, kBootWaitMs);
    // Still a success: the image was written, and only the confirmation is missing. Ctrl+C during
    // the wait leads here as well.
    if (after.empty()) {
        err << "halvex8k: warning: the module did not report its version after the update\n";
        return CLI_OK;
    }
    out << "Running version: " << after << "\n";
    // Without a version from before there is nothing to compare, so this case is tested first.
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
