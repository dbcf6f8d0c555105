#include "firmware_downloader.h"

#include "device/common/base_string.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "firmware_image.h"
#include "firmware_image_check.h"
#include "device/radar_catalogue.h"
#include "device/common/time_utils.h"
#include "resources/string_ids.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr int kQueryTimeoutMs = 3500;
constexpr int kFileInfoTimeoutMs = 10000;
constexpr int kPacketTimeoutMs = 3500;
constexpr uint32_t kBootLoaderBaud = 115200;
constexpr uint32_t kBoxStyle = kFwBoxTopmost | kFwBoxIconInformation;
constexpr int kRecoveryHintText = 10700;

// Owns the image bytes for the span of a download.
struct FileBytes {
    uint8_t* data = nullptr;
    int64_t size = 0;
    // Also runs with data still null, when DownloadImage leaves before reading the file.
    ~FileBytes() { ReleaseFileData(data); }
};

// A size that cannot be determined counts as not too large here; DownloadImage then goes on to the
// read, which has its own failure check.
bool ImageTooLarge(const std::string& path)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(hxpath::FromUtf8(path), ec);
    return !ec && size > kFirmwareImageMaxBytes;
}

}  // namespace

CFirmwareDownloader::CFirmwareDownloader(IFirmwareReporter& reporter)
    : m_reporter(reporter), m_device(QMX_Interface_RadarDevice_Serial_Create())
{
}

CFirmwareDownloader::~CFirmwareDownloader()
{
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    QMX_Interface_RadarDevice_Serial_Destroy(m_device);
}

// Only the baud rate comes from the caller; port, byte size, parity and stop bits are taken from
// m_serial. That lets EnterBootLoader reopen the same port at 115200 whatever rate the application
// uses.
bool CFirmwareDownloader::OpenPort(uint32_t baud)
{
    return QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_serial.PortNum, baud, m_serial.ByteSize,
                                                          m_serial.ParityMode, m_serial.StopBits, 2, 0, 0, 0, 500,
                                                          50) != 0;
}

bool CFirmwareDownloader::OpenChosenPort()
{
    if (m_serial.PortNum <= 0) {
        m_failure = FirmwareFailure::NoPort;
        m_reporter.ShowMessage(FwText(strid::kPortNoCannotBeNULL), kFwCaptionNote, kBoxStyle);
        return false;
    }
    if (!OpenPort(m_serial.BaudRate)) {
        m_failure = FirmwareFailure::PortOpen;
        // The box names the library's reason (no such port, no permission and its fix, busy).
        CBaseStringA reason;
        QMX_Interface_RadarDevice_GetLastError(m_device, reason);
        std::string text = FwText(strid::kFailedToOpenThePort);
        if (!reason.str().empty()) {
            DbgOutputA(2, "Firmware: the port did not open: %s\r\n", reason.GetString());
            text += "\r\n" + FwText(strid::kCause, reason.GetString());
        }
        m_reporter.ShowMessage(text, kFwCaptionNote, kBoxStyle);
        return false;
    }
    return true;
}

// Sends one command and waits for its acknowledgement; 0 means success. A success leaves m_failure
// and m_lastStatus as they were, so each operation clears m_failure at its start. The output value
// is written on every path: the module's value when an acknowledgement was parsed, otherwise the
// library's status.
uint16_t CFirmwareDownloader::Command(uint16_t code, const std::vector<uint8_t>& payload, uint32_t* value,
                                      int timeoutMs)
{
    uint32_t v = 0;
    // The address of v travels as a plain integer, for the check function to store the
    // acknowledged value in.
    const uint16_t status = QMX_Interface_RadarDevice_Protocol_SendCommand(
        m_device, code, payload.empty() ? nullptr : payload.data(), static_cast<uint32_t>(payload.size()),
        CheckCmdAckData_Value32, reinterpret_cast<uint64_t>(&v), timeoutMs);
    // Without a parsed acknowledgement the value means nothing; the library's code says why.
    *value = IsRadarLibraryStatus(status) ? status : v;
    if (status != 0) NoteFailure(status);
    return status;
}

void CFirmwareDownloader::NoteFailure(uint16_t status)
{
    m_lastStatus = status;
    switch (RadarOutcomeOf(status)) {
    case RadarOutcome::NoAnswer: m_failure = FirmwareFailure::NoAnswer; break;
    case RadarOutcome::LinkLost: m_failure = FirmwareFailure::LinkLost; break;
    // Ok shares the Refused case because Command comes here only with a nonzero status: a failed
    // command must not leave m_failure at None.
    case RadarOutcome::Ok:
    case RadarOutcome::Refused: m_failure = FirmwareFailure::Refused; break;
    }
}

bool CFirmwareDownloader::ReadFirmwareInfo()
{
    m_failure = FirmwareFailure::None;
    m_info = {};
    if (!OpenChosenPort()) return false;
    m_reporter.AppendInfo(FwText(strid::kObtainingFirmwareInformation));
    if (!QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 50)) m_reporter.AppendInfo(FwText(strid::kFailedToEnableProgram));

    bool ok = false;
    uint32_t value = 0;
    if (Command(RADAR_CMD_FW_GET_RUNNING_MODE, {}, &value, kQueryTimeoutMs) != 0) {
        m_reporter.AppendInfo(FwText(strid::kFailedToObtainOperationMode));
        m_reporter.SetText("RunningMode", FwText(strid::kCurrentFirmware, "Unknown"));
    } else {
        m_info.haveMode = true;
        m_info.runningMode = value;
        m_inBootLoader = value == kRunningModeBootLoader;
        m_reporter.SetText("RunningMode", FwText(strid::kCurrentFirmware, RunningModeName(value)));
        if (Command(RADAR_CMD_FW_GET_DEVICE_ID, {}, &value, kQueryTimeoutMs) != 0) {
            m_reporter.AppendInfo(FwText(strid::kFailedToObtainDeviceID));
            m_reporter.SetText("DeviceId", FwText(strid::kDeviceIDUnknown));
        } else {
            m_info.haveDeviceId = true;
            m_info.deviceId = value;
            const std::string id = FwText(strid::kDeviceID0x, value);
            m_reporter.AppendInfo(id);
            m_reporter.SetText("DeviceId", id);
            if (Command(RADAR_CMD_FW_GET_PARTITIONS, {}, &value, kQueryTimeoutMs) != 0) {
                m_reporter.AppendInfo(FwText(strid::kFailedToObtainProgramPartition));
            } else {
                m_info.haveMask = true;
                m_info.partitionMask = value;
                const std::vector<std::pair<std::string, int>> items = PartitionItems(value);
                m_selectedPartition = items.empty() ? -1 : items.front().second;
                m_reporter.SetPartitions(items, items.empty() ? -1 : 0);
                ok = true;
            }
        }
    }
    // The boot loader has no command mode to leave.
    if (!m_inBootLoader) QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    return ok;
}

bool CFirmwareDownloader::EnterBootLoader()
{
    QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 50);
    QMX_Interface_RadarDevice_Protocol_SendCommand_NoCheckAck(m_device, RADAR_CMD_FW_SOFT_RESET, nullptr, 0);
    // In slices, so a stop request (Ctrl+C) during the reset acts at once; the module then
    // waits in its boot loader, from which the next download completes.
    for (const uint64_t end = MS_GetTime() + m_resetWaitMs; !m_stop && MS_GetTime() < end;) HQ_Sleep(20);
    if (m_stop) {
        m_failure = FirmwareFailure::Stopped;
        m_reporter.AppendInfo(FwText(kRecoveryHintText));
        return false;
    }
    if (!OpenPort(kBootLoaderBaud)) {
        m_failure = FirmwareFailure::PortOpen;
        m_reporter.AppendInfo(FwText(strid::kSoftwareResetFailed));
        return false;
    }
    uint32_t mode = 0;
    if (Command(RADAR_CMD_FW_GET_RUNNING_MODE, {}, &mode, kQueryTimeoutMs) != 0 || mode != kRunningModeBootLoader) {
        if (m_failure == FirmwareFailure::None) m_failure = FirmwareFailure::Refused;
        m_reporter.AppendInfo(FwText(strid::kSoftwareResetFailed));
        return false;
    }
    return true;
}

bool CFirmwareDownloader::DownloadImage(int partition, const std::string& path)
{
    m_failure = FirmwareFailure::None;
    m_stats = {};
    m_stop = false;
    if (!OpenChosenPort()) return false;
    bool ok = false;
    FileBytes file;
    if (partition == -1) {
        m_failure = FirmwareFailure::NoPartition;
        m_reporter.ShowMessage(FwText(strid::kPleaseChooseTheDownloadPartition), kFwCaptionNote, kBoxStyle);
    } else if (ImageTooLarge(path)) {
        // Checked before reading: a huge file is neither read into memory nor announced.
        m_failure = FirmwareFailure::File;
        m_reporter.AppendInfo(FwText(strid::kTheImageFileIsLarger, static_cast<unsigned>(kFirmwareImageMaxBytes)));
        m_reporter.ShowMessage(FwText(strid::kBinFileError), kFwCaptionNote, kBoxStyle);
    } else if ((file.size = ReadFileDataW(Utf8ToWide(path).c_str(), &file.data)) <= 0 ||
               static_cast<uint64_t>(file.size) > kFirmwareImageMaxBytes) {
        m_failure = FirmwareFailure::File;
        m_reporter.ShowMessage(FwText(strid::kBinFileError), kFwCaptionNote, kBoxStyle);
    } else if (!Confirmed(partition, path, file.data, static_cast<uint32_t>(file.size))) {
        m_failure = FirmwareFailure::Stopped;
        m_reporter.AppendInfo(FwText(strid::kDownloadCancelledNothingWasSent));
    } else if (m_inBootLoader || EnterBootLoader()) {
        ok = SendImage(partition, file.data, static_cast<uint32_t>(file.size));
    }
    m_reporter.ScrollInfoToEnd();
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    m_reporter.SetVisible("DownloadingInfoLable", false);
    return ok;
}

bool CFirmwareDownloader::Confirmed(int partition, const std::string& path, const uint8_t* image, uint32_t size)
{
    FirmwareDownloadPlan plan;
    plan.path = path;
    plan.size = size;
    // Computed by the same function as in SendImage, so the checksum put to the user is the one
    // announced to the module.
    plan.checksum = ComputeImageChecksum(image, size).checksum;
    plan.partition = partition;
    // A stop requested while the question is open overrides a yes.
    return m_reporter.ConfirmDownload(plan) && !m_stop;
}

// An empty text is the only sign of failure; m_failure and m_lastStatus are not touched, so the
// outcome of a preceding download stays readable.
std::string CFirmwareDownloader::ReadRunningVersion()
{
    if (m_serial.PortNum <= 0 || m_inBootLoader) return {};
    std::string version;
    if (QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_serial.PortNum, m_serial.BaudRate, m_serial.ByteSize,
                                                       m_serial.ParityMode, m_serial.StopBits, 2, 0, 1, 0, 500, 50)) {
        CBaseStringA v;
        QMX_Interface_RadarDevice_GetVersion(m_device, v);
        version = v.str();
    }
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    return version;
}

// Polls until a version arrives, a stop is requested or the deadline has passed. The deadline is
// tested after an attempt, so a waitMs of 0 still gives one try, and an attempt under way can run
// past it. m_stop is not cleared here: a stop left from the download ends the wait before the
// first try.
std::string CFirmwareDownloader::VersionAfterBoot(uint32_t waitMs)
{
    if (m_serial.PortNum <= 0) return {};
    const uint64_t deadline = MS_GetTime() + waitMs;
    const bool bootLoader = m_inBootLoader;
    // ReadRunningVersion returns at once while this flag is set, so it must be down during the
    // polling.
    m_inBootLoader = false;  // the image runs now, if anything does
    std::string version;
    while (version.empty() && !m_stop) {
        version = ReadRunningVersion();
        if (!version.empty() || MS_GetTime() >= deadline) break;
        HQ_Sleep(200);
    }
    // A version text proves that the application runs, so the flag comes back only when it was set
    // before and nothing answered.
    m_inBootLoader = bootLoader && version.empty();
    return version;
}

bool CFirmwareDownloader::SendImage(int partition, const uint8_t* image, uint32_t size)
{
    const FirmwareImageSum sum = ComputeImageChecksum(image, size);
    m_stats.size = size;
    m_stats.checksum = sum.checksum;
    m_stats.padCount = sum.padCount;
    m_reporter.SetText("FileSize", FwText(strid::kSizeOfBinFileByte, static_cast<int>(size)));
    m_reporter.SetText("FileVerifyNum", FwText(strid::kChecksum0x, sum.checksum));
    m_reporter.SetText("DownloadProgressText", FwText(strid::kDownloadProgress, 0.0));
    m_reporter.SetProgress("DownloadProgress", size, 0);
    m_reporter.SetVisible("DownloadingInfoLable", true);

    uint32_t value = 0;
    if (Command(RADAR_CMD_FW_FILE_INFO, BuildFileInfoPayload(partition, size, sum.checksum), &value,
                kFileInfoTimeoutMs) != 0) {
        m_reporter.AppendInfo(FwText(strid::kFailedToSendBinFile, static_cast<int>(value)));
        return false;
    }
    m_stats.packetMax = value & 0xFFFF;
    const size_t capacity = ChunkCapacityFor(value);
    if (capacity == 0) {
        m_failure = FirmwareFailure::Refused;
        m_reporter.AppendInfo(FwText(strid::kEachPackMustBeMore));
        return false;
    }
    m_reporter.AppendInfo(FwText(strid::kDownloading));
    // Stop-and-wait: the next packet is built only once the previous one was acknowledged.
    for (const FirmwarePacket& p : PlanFirmwarePackets(size, capacity, sum.padCount)) {
        if (m_stop) {
            m_failure = FirmwareFailure::Stopped;
            m_reporter.AppendInfo(FwText(kRecoveryHintText));
            return false;
        }
        if (Command(RADAR_CMD_FW_DATA_PACKET, BuildDataPacketPayload(p, image), &value, kPacketTimeoutMs) != 0) {
            m_reporter.AppendInfo(FwText(strid::kFailedToDownloadSerialNo, static_cast<int>(p.serial), static_cast<int>(value)));
            m_reporter.AppendInfo(FwText(kRecoveryHintText));
            return false;
        }
        ++m_stats.packets;
        const size_t position = p.offset + p.length;
        m_reporter.SetText("DownloadProgressText", FwText(strid::kDownloadProgress, static_cast<double>(position) * 100.0 / size));
        m_reporter.SetProgress("DownloadProgress", -1, static_cast<int64_t>(position));
    }
    m_reporter.AppendInfo(FwText(strid::kDownloadSuccessful));
    return true;
}
