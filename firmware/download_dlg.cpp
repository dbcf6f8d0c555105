#include "download_dlg.h"

#include "device/appdata/app_settings.h"
#include "device/common/dbg_output.h"
#include "download_page_reporter.h"
#include "download_skin.h"
#include "device/common/file_utils.h"
#include "fetch_and_download.h"
#include "firmware/catalogue/firmware_sources.h"
#include "firmware/catalogue/local_firmware_scan.h"
#include "firmware/core/skin_choice.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kBoxStyle = HX_MB_TOPMOST | HX_MB_ICONINFORMATION;
// Controls that need a listed version: they stay disabled until RunListVersions has filled the
// combo.
constexpr const char* kCatalogueControls[] = {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"};

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString ProgramFolder()
{
    CBaseStringA home;
    GetProgramPathA(0, home);
    return QString::fromStdString(home.str());
}

// Counts UTF-16 units, so a path of 300 keeps its first 259.
QString CutPath(const QString& path) { return path.left(kFirmwareImagePathMax); }

}  // namespace

CDownloadDlg::CDownloadDlg() : QWidget(nullptr)
{
    // The check reads the members at each call, so it also works before Create, while there is no
    // downloader yet.
    m_catalogue.SetStopCheck([this] { return Stopping(); });
}

CDownloadDlg::~CDownloadDlg()
{
    delete m_catalogueWait;
    m_catalogueWait = nullptr;
    // Nothing may be shown from here on: a box the worker asks for is answered at once (no
    // box outlives the window), and every wait of the worker ends on the stop request.
    m_closing = true;
    if (m_downloader) m_downloader->RequestStop();
    if (m_reporter) m_reporter->Detach();
    while (!m_thread.IsThreadExit()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    m_thread.StopThread();
    m_downloader.reset();  // closes the port and destroys the page's device handle
}

bool CDownloadDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    setWindowTitle(QStringLiteral("DownloadDlg"));
    setObjectName(QStringLiteral("DownloadDlg"));
    m_reporter = std::make_unique<CDownloadPageReporter>(this);
    m_downloader = std::make_unique<CFirmwareDownloader>(*m_reporter);
    m_downloader->SetSerialSetting(m_serial);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const SkinLoad skin = LoadDownloadSkin(ProgramFolder(), this);
    m_skin = skin.skin;
    m_skinPath = skin.path;
    m_skinError = skin.error;
    if (m_skinError.isEmpty()) {
        layout->addWidget(m_skin);
        ConnectControls();
        LoadImagePath();
        SetCatalogueControlsEnabled(false);
        Control("DownloadingInfoLable")->setVisible(false);
        for (const char* name : {"FileSize", "FileVerifyNum", "DownloadProgressText"})
            if (auto* label = qobject_cast<QLabel*>(Control(name))) m_imageFigureTexts.emplace_back(name, label->text());
    } else {
        m_skinErrorLabel = new QLabel(m_skinError, this);
        m_skinErrorLabel->setObjectName(QStringLiteral("SkinError"));
        m_skinErrorLabel->setWordWrap(true);
        m_skinErrorLabel->setTextFormat(Qt::PlainText);
        layout->addWidget(m_skinErrorLabel, 0, Qt::AlignTop);
        DbgOutputA(2, "%s\r\n", m_skinError.toUtf8().constData());
        if (m_skin) m_skin->hide();
    }
    hide();
    m_created = true;
    return true;
}

// Gives null for every name once the skin has an error, even if the widget exists, so code that
// uses the result directly may run only with a fully loaded skin.
QWidget* CDownloadDlg::Control(const char* name) const
{
    return m_skin && m_skinError.isEmpty() ? m_skin->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void CDownloadDlg::ConnectControls()
{
    m_partitionCombo = qobject_cast<QComboBox*>(Control("DownLoadAppCombo"));
    m_versionCombo = qobject_cast<QComboBox*>(Control("VersionCombo"));
    m_pathEdit = qobject_cast<QLineEdit*>(Control("DownloadFilePath"));
    m_infoEdit = qobject_cast<QTextEdit*>(Control("DownloadInfoEdit"));
    m_infoEdit->setReadOnly(true);
    for (const char* name : {"UpdateFWInfoButton", "PathButton", "DownloadButton", "ClearEditButton",
                             "CheckVersionButton", "GetFWButton", "GetFWAndDownloadButton"}) {
        const QString sender = QString::fromLatin1(name);
        connect(qobject_cast<QAbstractButton*>(Control(name)), &QAbstractButton::clicked, this,
                [this, sender] { Notify(QStringLiteral("click"), sender); });
    }
    // textEdited fires for typing only, not for setText, so SetImagePath and the cut in Notify do
    // not come back here as new edits.
    connect(m_pathEdit, &QLineEdit::textEdited, this,
            [this] { Notify(QStringLiteral("textchanged"), QStringLiteral("DownloadFilePath")); });
    // activated fires only on a user's choice; refilling the list from the reporter therefore does
    // not change the downloader's selected partition.
    connect(m_partitionCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { Notify(QStringLiteral("itemselect"), QStringLiteral("DownLoadAppCombo")); });
}

void CDownloadDlg::SetSerialSetting(const SerialSetting& setting)
{
    m_serial = setting;
    if (m_downloader) m_downloader->SetSerialSetting(setting);
}

QString CDownloadDlg::CatalogueUrl() const
{
    const XMLNode download = GetAppConfigNode().FindChild("Download");
    const char* url = download ? download.GetAttribute("CatalogueUrl") : nullptr;
    // An empty attribute counts as missing and also falls back to the default address.
    return url && *url ? QString::fromUtf8(url) : m_defaultCatalogueUrl;
}

void CDownloadDlg::LoadImagePath()
{
    XMLNode app = GetAppConfigNode();
    XMLNode download = app.FindChild("Download");
    if (!download) download = app.GetOrCreateChild("Download");
    const char* stored = download ? download.GetAttribute("DownloadFilePath") : nullptr;
    // Without a stored path the program folder is shown. It is not written back, so the settings
    // change only once the user picks a file.
    SetImagePath(stored ? QString::fromUtf8(stored) : ProgramFolder(), false);
}

// With store set, the cut path also goes to the settings; ChooseImageFile is the one caller that
// asks for this. Fetched and locally found images pass false and leave the stored choice alone.
void CDownloadDlg::SetImagePath(const QString& path, bool store)
{
    m_imagePath = CutPath(path);
    if (store) GetAppConfigNode().GetOrCreateChild("Download").SetAttribute("DownloadFilePath", m_imagePath.toUtf8().constData());
    // There is no edit when the skin failed to load, yet FindNewerLocalFirmware can still set the
    // path.
    if (m_pathEdit) {
        m_pathEdit->setText(m_imagePath);
        m_pathEdit->setToolTip(m_imagePath);
    }
}

void CDownloadDlg::ClearImageFigures()
{
    // A refused file must not stand beside the size, checksum and progress of the image before.
    for (const auto& [name, text] : m_imageFigureTexts)
        if (auto* label = qobject_cast<QLabel*>(Control(name))) label->setText(text);
    if (auto* bar = qobject_cast<QProgressBar*>(Control("DownloadProgress"))) bar->setValue(bar->minimum());
}

void CDownloadDlg::ShowBox(int textId, int captionId, uint32_t style)
{
    UiServices().ShowMessage(this, Text(textId), captionId, style);
}

// Needs a loaded skin, since Control() gives null without one.
void CDownloadDlg::SetCatalogueControlsEnabled(bool enabled)
{
    for (const char* name : kCatalogueControls) Control(name)->setEnabled(enabled);
}

void CDownloadDlg::Notify(const QString& type, const QString& sender)
{
    if (!m_skinError.isEmpty()) return;
    if (type == QLatin1String("click")) {
        if (!m_thread.IsThreadExit()) return;  // one task at a time
        if (sender == QLatin1String("UpdateFWInfoButton")) {
            StartTask(kTaskReadInfo, "Download");
        } else if (sender == QLatin1String("PathButton")) {
            ChooseImageFile();
        } else if (sender == QLatin1String("DownloadButton")) {
            if (!QFileInfo(m_imagePath).isFile()) {
                ShowBox(10402, HX_CAPTION_NOTE, HX_MB_TOPMOST | HX_MB_ICONERROR);
                return;
            }
            if (!PlausibleImage(m_imagePath.toStdString(), *m_reporter)) {
                ClearImageFigures();
                return;
            }
            // Refused before any exchange: a download without a partition would talk to the
            // module only to refuse.
            if (SelectedPartition() == -1) {
                ShowBox(10411, HX_CAPTION_NOTE, kBoxStyle);
                return;
            }
            m_taskImage = m_imagePath.toStdString();
            StartTask(kTaskDownload, "Download");
        } else if (sender == QLatin1String("CheckVersionButton")) {
            m_versionCombo->clear();
            SetCatalogueControlsEnabled(false);
            StartTask(kTaskListVersions, "CheckVersion");
        } else if (sender == QLatin1String("GetFWButton")) {
            m_taskVersion = m_versionCombo->count() > 0 ? m_versionCombo->currentText().toStdString() : std::string();
            if (!m_taskVersion.empty()) StartTask(kTaskFetch, "GetFW");
        } else if (sender == QLatin1String("GetFWAndDownloadButton")) {
            if (m_downloader->ReadFirmwareInfo()) {
                m_taskVersion = m_versionCombo->currentText().toStdString();
                StartTask(kTaskFetchAndDownload, "GetAndDownload");
            }
        } else if (sender == QLatin1String("ClearEditButton")) {
            m_infoEdit->setReadOnly(false);
            m_infoEdit->selectAll();
            m_infoEdit->clear();
            m_infoEdit->setReadOnly(true);
        }
    } else if (type == QLatin1String("textchanged") && sender == QLatin1String("DownloadFilePath")) {
        m_imagePath = CutPath(m_pathEdit->text());
        if (m_pathEdit->text() != m_imagePath) m_pathEdit->setText(m_imagePath);
        m_pathEdit->setToolTip(m_imagePath);
    } else if (type == QLatin1String("itemselect") && sender == QLatin1String("DownLoadAppCombo")) {
        if (m_partitionCombo->count() > 0 && m_partitionCombo->currentIndex() >= 0)
            m_downloader->SetSelectedPartition(m_partitionCombo->currentData().toInt());
    }
}

void CDownloadDlg::ChooseImageFile()
{
    // The dialog opens where the user last chose an image (kept in the settings), whatever
    // a catalogue fetch or the local scan put into the path since.
    XMLNode download = GetAppConfigNode().GetOrCreateChild("Download");
    const char* remembered = download.GetAttribute("ImageFolder");
    const QString current = m_pathEdit->text();
    FileDialogRequest request;
    request.owner = nullptr;
    request.filter = QStringLiteral("Download Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    request.fileMustExist = false;
    request.initialName = current;
    if (remembered && *remembered && QFileInfo(QString::fromUtf8(remembered)).isDir()) {
        request.initialDir = QString::fromUtf8(remembered);
        // A name from another folder would compete with the remembered one. With D:/images
        // remembered and C:/App/Firmware/a.bin as the path, the name is cleared; with
        // D:/images/a.bin it stays as the proposal.
        if (QFileInfo(current).absolutePath() != QDir(request.initialDir).absolutePath()) request.initialName.clear();
    }
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    // Cancelling leaves the path and both settings as they were.
    if (!chosen) return;
    SetImagePath(*chosen, true);
    download.SetAttribute("ImageFolder", QFileInfo(*chosen).absolutePath().toUtf8().constData());
}

void CDownloadDlg::ShowCatalogueWait(bool show)
{
    if (!show) {
        if (m_catalogueWait) m_catalogueWait->hide();
        return;
    }
    if (!m_catalogueWait) {
        // Parentless: the windows it would belong to are disabled while the task runs.
        m_catalogueWait = new QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_catalogueWait->setObjectName(QStringLiteral("CatalogueWait"));
        m_catalogueWait->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(m_catalogueWait);
        auto* label = new QLabel(Text(strid::kWaitingForTheFirmwareCatalogue), m_catalogueWait);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* cancel = new QPushButton(Text(strid::kParamPageCancel), m_catalogueWait);
        cancel->setObjectName(QStringLiteral("CatalogueCancel"));
        layout->addWidget(cancel, 0, Qt::AlignRight);
        connect(cancel, &QPushButton::clicked, this, &CDownloadDlg::CancelCatalogueWait);
    }
    m_catalogueWait->setWindowTitle(window() ? window()->windowTitle() : QString());
    m_catalogueWait->setFont(font());
    m_catalogueWait->adjustSize();
    if (QWidget* main = window()) m_catalogueWait->move(main->geometry().center() - m_catalogueWait->rect().center());
    m_catalogueWait->show();
    m_catalogueWait->raise();
}

void CDownloadDlg::CancelCatalogueWait()
{
    if (TaskRunning()) m_cancelled = true;
    if (m_catalogueWait) m_catalogueWait->hide();
}

void CDownloadDlg::StartTask(Task task, const char* threadName)
{
    if (!m_thread.IsThreadExit() || m_closing) return;
    m_cancelled = false;
    ShowCatalogueWait(task == kTaskListVersions || task == kTaskFetch || task == kTaskFetchAndDownload);
    // What the worker needs of the settings and the page is taken here, on the UI thread.
    m_programFolder = ProgramFolder().toStdString();
    m_catalogue.SetIndexUrl(CatalogueUrl().toStdString());
    SetTaskWindowsEnabled(false);
    m_thread.StartThread(threadName, this, task, 0, 0x400000, 0);
}

// Both calls are needed: the page is disabled in its own right, and enabling the main window alone
// would not bring it back.
void CDownloadDlg::SetTaskWindowsEnabled(bool enabled)
{
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) main->setEnabled(enabled);
    setEnabled(enabled);
}

unsigned int CDownloadDlg::ThreadRun(CBaseThread*, intptr_t value)
{
    // Both windows were disabled on the UI thread before the start; they are enabled there
    // again once the task is over.
    switch (value) {
    case kTaskDownload: RunDownload(false); break;
    case kTaskReadInfo: m_downloader->ReadFirmwareInfo(); break;
    case kTaskFetchAndDownload: RunDownload(true); break;
    case kTaskListVersions: RunListVersions(); break;
    case kTaskFetch: RunFetch(); break;
    default: break;
    }
    if (m_cancelled && !m_closing) m_reporter->AppendInfo(FwText(strid::kCancelledTheCatalogueWasNot));
    QMetaObject::invokeMethod(
        this, [this] {
            if (m_closing) return;
            ShowCatalogueWait(false);
            SetTaskWindowsEnabled(true);
        },
        Qt::QueuedConnection);
    return 0;
}

// Runs on the worker. The version has to be read before the download, since afterwards the module
// may already run the new image.
void CDownloadDlg::RunDownload(bool fetchFirst)
{
    // The version before, for the confirmation and for telling afterwards what changed.
    const std::string before = m_downloader->ReadRunningVersion();
    // ConfirmDownload shows this text, so it is set before the download begins. An unread version
    // is replaced by one of two texts, depending on whether the module is in its boot loader.
    m_reporter->SetModuleVersion(!before.empty() ? before : FwText(m_downloader->InBootLoader() ? 10625 : 10616));
    const bool ok = fetchFirst ? ::FetchAndDownload(m_catalogue, *m_downloader, *m_reporter, m_taskVersion,
                                                    m_programFolder, this, nullptr)
                               : m_downloader->DownloadImage(m_downloader->SelectedPartition(), m_taskImage);
    if (ok && !Stopping()) TellVersionAfterDownload(before);
}

void CDownloadDlg::TellVersionAfterDownload(const std::string& before)
{
    const std::string after = m_downloader->VersionAfterBoot(m_bootWaitMs);
    if (Stopping()) return;
    std::string line;
    if (after.empty())
        line = FwText(strid::kTheModuleSVersionCould);
    else if (after == before)
        line = FwText(strid::kTheModuleStillReportsVersion, after.c_str());
    else
        line = FwText(strid::kTheModuleNowReportsVersion, after.c_str(), before.empty() ? FwText(strid::kTheBootLoaderNoVersion).c_str() : before.c_str());
    DbgOutputA(2, "%s", line.c_str());
    m_reporter->AppendInfo(line);
    m_reporter->ScrollInfoToEnd();
}

void CDownloadDlg::RunListVersions()
{
    // The module's version, when a module answers; the listing goes on without one.
    const std::string moduleVersion = StripLeadingV(m_downloader->ReadRunningVersion());
    const CatalogueListing listing = ListNewerCatalogueVersions(m_catalogue, moduleVersion);
    if (Stopping()) return;
    if (!listing.ok) {
        const std::string cause = m_catalogue.LastError();
        DbgOutputA(2, "Firmware catalogue: %s\r\n", cause.c_str());
        m_reporter->ShowMessage(CatalogueFailureText(m_catalogue, listing.failureText, cause), HX_CAPTION_NOTE, kBoxStyle);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, newer = listing.newer] {
            if (m_closing) return;
            for (const std::string& v : newer) m_versionCombo->addItem(QString::fromStdString(v));
            if (m_versionCombo->count() > 0) {
                m_versionCombo->setCurrentIndex(0);
                SetCatalogueControlsEnabled(true);
            }
        },
        Qt::QueuedConnection);
}

void CDownloadDlg::RunFetch()
{
    const PackageFetch f = FetchFirmwarePackage(m_catalogue, m_taskVersion, m_programFolder, this);
    if (!f.error.empty()) DbgOutputA(2, "Firmware package %s: %s\r\n", m_taskVersion.c_str(), f.error.c_str());
    if (Stopping()) return;
    if (f.failureText)
        m_reporter->ShowMessage(CatalogueFailureText(m_catalogue, f.failureText, f.error), HX_CAPTION_ERROR, kBoxStyle);
    if (!f.ok) return;
    std::string candidate = PartitionImageInPackage(f.packageFolder, m_downloader->SelectedPartition());
    if (candidate.empty()) candidate = FirstImageInPackage(f.packageFolder);
    QMetaObject::invokeMethod(
        this, [this, candidate] {
            if (!m_closing) SetImagePath(QString::fromStdString(candidate), false);
        },
        Qt::QueuedConnection);
}

int CDownloadDlg::OnNetFileCopyProgress(intptr_t, uint64_t received, uint64_t total, double speedKBps)
{
    const int percent = PackageProgressPercent(received, total);
    m_reporter->SetText("GetVersionProgressText", QString::asprintf(LoadStringUtf8(strid::kDownloadProgressSpeedKBps), percent, speedKBps).toStdString());
    m_reporter->SetProgress("GetVersionProgress", 100, percent);
    return Stopping() ? 0 : 1;
}

// Touches the path edit directly, so it belongs on the UI thread. Without a match it returns false
// and leaves newerVersion and the image path unchanged.
bool CDownloadDlg::FindNewerLocalFirmware(const char* moduleVersion, CBaseStringW& newerVersion)
{
    CBaseStringA folder;
    CombinePathNameA(folder, ProgramFolder().toStdString().c_str(), "Firmware");
    LocalFirmwareMatch match;
    if (!FindNewerFirmwareInFolder(folder.str(), moduleVersion, &match)) return false;
    newerVersion.Set(Utf8ToWide(match.version).c_str());
    SetImagePath(QString::fromStdString(match.path), false);
    return true;
}
