// IFirmwareReporter over the firmware page's skin controls. Calls from the worker thread are
// delivered to the UI thread (message boxes wait for the answer); calls on the UI thread act
// at once.
#pragma once

#include "firmware/core/firmware_reporter.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class CDownloadPageReporter : public IFirmwareReporter {
public:
    explicit CDownloadPageReporter(QWidget* page) : m_page(page) {}

    void SetText(const char* control, const std::string& text) override;
    void SetProgress(const char* control, int64_t maximum, int64_t value) override;
    void SetVisible(const char* control, bool visible) override;
    void AppendInfo(const std::string& text) override;
    void ScrollInfoToEnd() override;
    void SetPartitions(const std::vector<std::pair<std::string, int>>& items, int selected) override;
    int ShowMessage(const std::string& text, int captionId, uint32_t style) override;
    // Asks with the file's name, size, checksum, the partition and the module's version.
    bool ConfirmDownload(const FirmwareDownloadPlan& plan) override;

    // The module's firmware version as the confirmation names it (set before a download).
    void SetModuleVersion(const std::string& version);
    // Once the page is closing nothing more is shown: boxes are not opened, downloads not
    // confirmed.
    void Detach() { m_detached = true; }

private:
    void OnUiThread(const std::function<void()>& fn, bool wait);
    QWidget* Find(const char* name) const;

    QPointer<QWidget> m_page;
    std::atomic<bool> m_detached{false};
    std::mutex m_handOver;
    std::mutex m_versionLock;
    std::string m_moduleVersion;
};
