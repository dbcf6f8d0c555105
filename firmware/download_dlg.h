// The firmware page: a window built at run time from the skin file
// Skin/{ENG|CHS}/Download/Download_FW.xml of the program folder (Qt Designer XML), whose
// controls are found by name. Clicks, path edits and partition choices run the firmware core
// (ReadFirmwareInfo, DownloadImage) and the catalogue (listing, fetch, fetch-and-download).
// Every long task, catalogue work included, runs on the page's worker thread, one at a time,
// with the main window and the page disabled; closing the page stops it.
#pragma once

#include "device/common/base_thread.h"
#include "device/common/base_string.h"
#include "firmware/core/firmware_downloader.h"
#include "device/common/net_file_copy_progress.h"
#include "firmware/core/serial_setting.h"
#include "firmware/catalogue/upgrade_client.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTextEdit;
class CDownloadPageReporter;

class CDownloadDlg : public QWidget, public IThreadFuncInterface, public INetFileCopyProgressListener {
    Q_OBJECT
public:
    CDownloadDlg();
    ~CDownloadDlg() override;

    // Child window of parent, hidden until the main window shows it. Builds the page from the
    // skin (copied into the program folder from the program's data folder when missing there);
    // a skin that cannot be loaded, is too large or too deep, or lacks a named control leaves
    // the page showing why.
    bool Create(QWidget* parent);
    // Empty when the skin loaded with every named control.
    const QString& SkinError() const { return m_skinError; }
    QString SkinPath() const { return m_skinPath; }

    void SetSerialSetting(const SerialSetting& setting);
    const SerialSetting& GetSerialSetting() const { return m_serial; }
    // The catalogue address used when AppConfig/Download has no CatalogueUrl (--simulator
    // points it at the demo catalogue).
    void SetDefaultCatalogueUrl(const QString& url) { m_defaultCatalogueUrl = url; }
    QString CatalogueUrl() const;

    // Called by the main window after connecting: the newest image in Firmware/ that is newer
    // than moduleVersion becomes the image path; its version goes to newerVersion.
    bool FindNewerLocalFirmware(const char* moduleVersion, CBaseStringW& newerVersion);
    QString ImagePath() const { return m_imagePath; }

    // The skin's notifications: "click", "textchanged", "itemselect" with the sender's name.
    void Notify(const QString& type, const QString& sender);

    bool TaskRunning() const { return !m_thread.IsThreadExit(); }
    // While the catalogue is waited for (listing, fetch, fetch and download): a small window
    // saying so, whose Cancel ends the wait; null before the first catalogue task.
    QWidget* CatalogueWait() const { return m_catalogueWait; }
    // The wait window's Cancel: the catalogue task ends at its next check.
    void CancelCatalogueWait();
    CFirmwareDownloader& Downloader() { return *m_downloader; }
    int SelectedPartition() const { return m_downloader ? m_downloader->SelectedPartition() : -1; }
    // A control of the skin by name (tests); null when missing.
    QWidget* Control(const char* name) const;

    unsigned int ThreadRun(CBaseThread* thread, intptr_t value) override;
    int OnNetFileCopyProgress(intptr_t context, uint64_t received, uint64_t total, double speedKBps) override;

    enum Task {
        kTaskDownload = 0,
        kTaskReadInfo = 1,
        kTaskFetchAndDownload = 2,
        kTaskListVersions = 3,
        kTaskFetch = 4,
    };

private:
    void ConnectControls();
    void LoadImagePath();
    void SetImagePath(const QString& path, bool store);
    void ChooseImageFile();
    void StartTask(Task task, const char* threadName);
    void SetTaskWindowsEnabled(bool enabled);
    void ShowBox(int textId, int captionId, uint32_t style);
    // The image's size, checksum and progress back to the skin's texts.
    void ClearImageFigures();
    void SetCatalogueControlsEnabled(bool enabled);
    bool Stopping() const { return m_closing || m_cancelled || (m_downloader && m_downloader->StopRequested()); }
    void ShowCatalogueWait(bool show);
    // Worker side of the tasks.
    void RunDownload(bool fetchFirst);
    void RunListVersions();
    void RunFetch();
    void TellVersionAfterDownload(const std::string& before);

    bool m_created = false;
    SerialSetting m_serial{0, 256000, 8, 0, 0};
    QString m_imagePath;
    QString m_defaultCatalogueUrl;
    QString m_skinError;
    QString m_skinPath;
    QWidget* m_skin = nullptr;
    QLabel* m_skinErrorLabel = nullptr;
    QComboBox* m_partitionCombo = nullptr;
    QComboBox* m_versionCombo = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QTextEdit* m_infoEdit = nullptr;
    std::unique_ptr<CDownloadPageReporter> m_reporter;
    std::unique_ptr<CFirmwareDownloader> m_downloader;
    CUpgradeClient m_catalogue;
    std::string m_taskVersion;  // the version the catalogue tasks fetch
    std::string m_taskImage;  // the image the download task writes
    std::string m_programFolder;  // for the worker
    uint32_t m_bootWaitMs = 10000;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_cancelled{false};  // the catalogue wait's Cancel
    QWidget* m_catalogueWait = nullptr;  // a window of its own: the page is disabled meanwhile
    CBaseThread m_thread;
    std::vector<std::pair<const char*, QString>> m_imageFigureTexts;  // as the skin has them
};
