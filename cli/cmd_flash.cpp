#include "cmd_flash.h"

#include "cmd_fw.h"

#include "firmware/core/firmware_image.h"
#include "device/radar_device.h"
#include "device/common/time_utils.h"

#include <ostream>

namespace {

constexpr uint64_t kBootWaitMs = 5000;

// The version the module reports once it has booted the new image; empty when it does not
// answer in time.
std::string VersionAfterBoot(int port, uint32_t baud)
{
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    std::string version;
    const uint64_t deadline = MS_GetTime() + kBootWaitMs;
    while (version.empty() && MS_GetTime() < deadline && !CliInterrupted()) {
        HQ_Sleep(300);
        if (QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, baud, 8, 0, 0, 2, 0, 1, 0, 500, 50)) {
            CBaseStringA v;
            QMX_Interface_RadarDevice_GetVersion(dev, v);
            version = v.str();
            QMX_Interface_RadarDevice_Serial_Close(dev);
        }
    }
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    return version;
}

int RunFlash(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    uint32_t partition = 0;
    if (!ParseCliUnsigned(args.Value("--partition"), &partition) || partition > 31) {
        err << "halvex8k: --partition needs a partition number from 0 to 31\n";
        return CLI_USAGE;
    }
    const std::string file = args.positionals.at(0);
    const int port = ResolveFirmwarePort(args, err);
    if (!port) return CLI_PORT_ERROR;

    CCliFirmwareReporter reporter(err);
    CFirmwareDownloader fw(reporter);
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
        if (fw.LastFailure() == FirmwareFailure::Stopped) err << "halvex8k: interrupted\n";
        return FirmwareFailureExitCode(fw.LastFailure());
    }
    const std::string version = VersionAfterBoot(port, args.baud);
    if (version.empty()) {
        err << "halvex8k: warning: the module did not report its version after the update\n";
    } else {
        out << "Running version: " << version << "\n";
    }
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
    flash.options = {{"--partition", "N", "partition number (0 for App0)", true}};
    flash.positionals = {{"FILE", "image file (.bin)", true}};
    return {{flash, RunFlash}};
}
