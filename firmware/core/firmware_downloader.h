// The module's firmware operations over the firmware page's own device handle: reading what
// the module runs (ReadFirmwareInfo) and writing an image into a partition (DownloadImage).
// Each operation opens the port at its start and closes it at its end; it reports through an
// IFirmwareReporter. One operation at a time; the page and the command line share this class.
#pragma once

#include "firmware_reporter.h"
#include "device/radar_device.h"
#include "serial_setting.h"

#include <atomic>
#include <cstdint>
#include <string>

// Why the last operation failed, for the command line's exit codes.
enum class FirmwareFailure {
    None,
    NoPort,  // no port chosen
    PortOpen,  // the port did not open
    LinkLost,  // the port went away meanwhile
    NoPartition,  // no partition chosen
    File,  // the image is empty or unreadable
    NoAnswer,  // the module did not answer in time
    Refused,  // the module answered with a failure status (or a malformed answer)
    Stopped,  // RequestStop() between packets, or the download was not confirmed
};

struct FirmwareInfo {
    bool haveMode = false;
    uint32_t runningMode = 0;
    bool haveDeviceId = false;
    uint32_t deviceId = 0;
    bool haveMask = false;
    uint32_t partitionMask = 0;
};

struct FirmwareDownloadStats {
    uint32_t size = 0;
    uint32_t checksum = 0;
    uint32_t padCount = 0;
    uint32_t packetMax = 0;  // M
    uint32_t packets = 0;  // acknowledged
};

class CFirmwareDownloader {
public:
    explicit CFirmwareDownloader(IFirmwareReporter& reporter);
    ~CFirmwareDownloader();  // closes the port and destroys the handle
    CFirmwareDownloader(const CFirmwareDownloader&) = delete;
    CFirmwareDownloader& operator=(const CFirmwareDownloader&) = delete;

    void SetSerialSetting(const SerialSetting& s) { m_serial = s; }
    const SerialSetting& GetSerialSetting() const { return m_serial; }

    // Running mode, device ID, partitions; fills the labels and the partition list. True when
    // all three were read.
    bool ReadFirmwareInfo();
    // Writes the image file at path (UTF-8) into partition; true when the last packet was
    // acknowledged. A failed packet is not sent again: the module may have taken it, and it
    // stays in its boot loader, from which another download completes.
    bool DownloadImage(int partition, const std::string& path);

    // The version text the running application reports ("v1.2.0"): opens the port with the
    // page's settings, reads it, closes the port. Empty when no module answers, or when the
    // last ReadFirmwareInfo found the boot loader (which has no version to give).
    std::string ReadRunningVersion();
    // After a download: the version the module reports once it has booted the image, waiting
    // up to waitMs for it (RequestStop ends the wait); empty when it never answers.
    std::string VersionAfterBoot(uint32_t waitMs);

    bool InBootLoader() const { return m_inBootLoader; }
    int SelectedPartition() const { return m_selectedPartition; }
    void SetSelectedPartition(int p) { m_selectedPartition = p; }
    const FirmwareInfo& LastInfo() const { return m_info; }
    const FirmwareDownloadStats& LastDownload() const { return m_stats; }
    FirmwareFailure LastFailure() const { return m_failure; }
    // The status of the command that failed last (library or module code).
    uint16_t LastStatus() const { return m_lastStatus; }
    IRadarDevice* Device() const { return m_device; }

    // Between packets (from any thread): the download ends with FirmwareFailure::Stopped.
    // Stays set until the next DownloadImage starts.
    void RequestStop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // The wait after the soft reset, 2000 ms; tests shorten it.
    void SetResetWaitMs(uint32_t ms) { m_resetWaitMs = ms; }

private:
    bool OpenPort(uint32_t baud);
    // The start of both operations: a port must be chosen and open with the page's settings
    // (message boxes 10403, 10404 otherwise).
    bool OpenChosenPort();
    uint16_t Command(uint16_t code, const std::vector<uint8_t>& payload, uint32_t* value, int timeoutMs);
    void NoteFailure(uint16_t status);
    bool EnterBootLoader();
    bool Confirmed(int partition, const std::string& path, const uint8_t* image, uint32_t size);
    bool SendImage(int partition, const uint8_t* image, uint32_t size);

    IFirmwareReporter& m_reporter;
    IRadarDevice* m_device = nullptr;
    SerialSetting m_serial{0, 115200, 8, 0, 0};
    bool m_inBootLoader = false;
    int m_selectedPartition = -1;
    FirmwareInfo m_info;
    FirmwareDownloadStats m_stats;
    FirmwareFailure m_failure = FirmwareFailure::None;
    uint16_t m_lastStatus = 0;
    std::atomic<bool> m_stop{false};
    uint32_t m_resetWaitMs = 2000;
};
