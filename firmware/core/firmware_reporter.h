// What the firmware operations show while they run: texts of named controls, progress bars,
// information lines, the partition list and message boxes. The page implements it over its
// skin's widgets (delivering to the UI thread), the command line over a terminal, tests with
// a recorder. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Message box style bits as the platform's message box call takes them.
constexpr uint32_t kFwBoxIconError = 0x10;
constexpr uint32_t kFwBoxIconInformation = 0x40;
constexpr uint32_t kFwBoxTopmost = 0x40000;
constexpr int kFwCaptionError = 10000;
constexpr int kFwCaptionNote = 10001;

// What a download is about to write, for a confirmation before the module is touched.
struct FirmwareDownloadPlan {
    std::string path;  // UTF-8
    uint32_t size = 0;
    uint32_t checksum = 0;
    int partition = -1;
};

class IFirmwareReporter {
public:
    virtual ~IFirmwareReporter() = default;
    // Text of a label ("RunningMode", "DeviceId", "FileSize", "FileVerifyNum",
    // "DownloadProgressText", "GetVersionProgressText").
    virtual void SetText(const char* control, const std::string& text) = 0;
    // A progress bar ("DownloadProgress", "GetVersionProgress"); maximum < 0 keeps the range.
    virtual void SetProgress(const char* control, int64_t maximum, int64_t value) = 0;
    virtual void SetVisible(const char* control, bool visible) = 0;
    // A line for the information box (texts carry their own "\r\n").
    virtual void AppendInfo(const std::string& text) = 0;
    virtual void ScrollInfoToEnd() {}
    // Replaces the partition list ("App%d" texts with their partition numbers as tags);
    // selected is the index to select, -1 for none.
    virtual void SetPartitions(const std::vector<std::pair<std::string, int>>& items, int selected) = 0;
    // A message box; returns the button pressed.
    virtual int ShowMessage(const std::string& text, int captionId, uint32_t style) = 0;
    // Asked once the image was read, before the module is reset into its boot loader; false
    // ends the download with nothing sent.
    virtual bool ConfirmDownload(const FirmwareDownloadPlan& plan) { return true; }
};

// The string-table text of id in the interface language, formatted printf-style.
std::string FwText(int id, ...);
