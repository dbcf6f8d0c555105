#include "download_dlg.h"

#include "device/appdata/app_settings.h"
#include "device/common/data_folder.h"
#include "device/common/dbg_output.h"
#include "download_page_reporter.h"
#include "device/common/file_utils.h"
#include "fetch_and_download.h"
#include "firmware/catalogue/firmware_sources.h"
#include "firmware/catalogue/local_firmware_scan.h"
#include "firmware/core/skin_choice.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "controls/ui_seam.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QThread>
#include <QUiLoader>
#include <QVBoxLayout>

namespace {

// Every control the page relies on, with the kind it must be.
struct NamedControl {
    const char* name;
    const char* kind;  // a class name the control must inherit
};
constexpr NamedControl kControls[] = {
    {"RunningMode", "QLabel"},          {"DeviceId", "QLabel"},
    {"DownLoadAppCombo", "QComboBox"},  {"DownloadingInfoLable", "QWidget"},
    {"FileSize", "QLabel"},             {"FileVerifyNum", "QLabel"},
    {"DownloadProgressText", "QLabel"}, {"DownloadProgress", "QProgressBar"},
    {"DownloadInfoEdit", "QTextEdit"},  {"DownloadFilePath", "QLineEdit"},
    {"UpdateFWInfoButton", "QAbstractButton"}, {"PathButton", "QAbstractButton"},
    {"DownloadButton", "QAbstractButton"},     {"ClearEditButton", "QAbstractButton"},
    {"CheckVersionButton", "QAbstractButton"}, {"VersionCombo", "QComboBox"},
    {"GetFWButton", "QAbstractButton"},        {"GetFWAndDownloadButton", "QAbstractButton"},
    {"GetVersionProgressText", "QLabel"},      {"GetVersionProgress", "QProgressBar"},
};

constexpr uint32_t kBoxStyle = HX_MB_TOPMOST | HX_MB_ICONINFORMATION;

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString ProgramFolder()
{
    CBaseStringA home;
    GetProgramPathA(0, home);
    return QString::fromStdString(home.str());
}

// Copies the skins of the data folder into the program folder when it has none (a --home
// folder), so the page reads its skin where the settings live.
void ProvideSkins(const QString& home)
{
    if (QDir(home + QStringLiteral("/Skin")).exists()) return;
    CBaseStringA data;
    if (!GetDataFolderA(data)) return;
    const QString from = QString::fromStdString(data.str()) + QStringLiteral("/Skin");
    if (QDir(from).absolutePath() == QDir(home + QStringLiteral("/Skin")).absolutePath()) return;
    for (const char* lang : {"ENG", "CHS"}) {
        const QString rel = QStringLiteral("/%1/%2").arg(QLatin1String(lang), QLatin1String(kFirmwareSkinFile));
        if (!QFile::exists(from + rel)) continue;
        QDir().mkpath(QFileInfo(home + QStringLiteral("/Skin") + rel).absolutePath());
        QFile::copy(from + rel, home + QStringLiteral("/Skin") + rel);
    }
}

QString CutPath(const QString& path) { return path.left(kFirmwareImagePathMax); }

}  // namespace

CDownloadDlg::CDownloadDlg() : QWidget(nullptr) {}

CDownloadDlg::~CDownloadDlg()
{
    // The worker may be waiting for a message box on this thread: keep delivering until it ends.
    if (m_downloader) m_downloader->RequestStop();
    while (!m_thread.IsThreadExit()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    m_thread.StopThread();
    if (m_reporter) m_reporter->Detach();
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
    if (LoadSkin()) {
        layout->addWidget(m_skin);
        ConnectControls();
        LoadImagePath();
        for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"}) Control(name)->setEnabled(false);
        Control("DownloadingInfoLable")->setVisible(false);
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

bool CDownloadDlg::LoadSkin()
{
    const QString home = ProgramFolder();
    ProvideSkins(home);
    m_skinPath = QDir(home).filePath(QString::fromLatin1(FirmwareSkinFolderFor(GetProcessPreferredUILanguages())) +
                                     QLatin1Char('/') + QLatin1String(kFirmwareSkinFile));
    QFile file(m_skinPath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_skinError = QString::asprintf(LoadStringUtf8(10702), m_skinPath.toUtf8().constData(),
                                        file.errorString().toUtf8().constData());
        return false;
    }
    QUiLoader loader;
    m_skin = loader.load(&file, this);
    if (!m_skin) {
        m_skinError = QString::asprintf(LoadStringUtf8(10702), m_skinPath.toUtf8().constData(),
                                        loader.errorString().toUtf8().constData());
        return false;
    }
    // Every named control must be there, of its kind; the first one missing is named.
    for (const NamedControl& c : kControls) {
        QWidget* w = m_skin->findChild<QWidget*>(QString::fromLatin1(c.name));
        if (!w || !w->inherits(c.kind)) {
            m_skinError = QString::asprintf(LoadStringUtf8(10701), m_skinPath.toUtf8().constData(), c.name);
            return false;
        }
    }
    return true;
}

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
    connect(m_pathEdit, &QLineEdit::textEdited, this,
            [this] { Notify(QStringLiteral("textchanged"), QStringLiteral("DownloadFilePath")); });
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
    return url && *url ? QString::fromUtf8(url) : m_defaultCatalogueUrl;
}

void CDownloadDlg::LoadImagePath()
{
    XMLNode app = GetAppConfigNode();
    XMLNode download = app.FindChild("Download");
    if (!download) download = app.GetOrCreateChild("Download");
    const char* stored = download ? download.GetAttribute("DownloadFilePath") : nullptr;
    SetImagePath(stored ? QString::fromUtf8(stored) : ProgramFolder(), false);
}

void CDownloadDlg::SetImagePath(const QString& path, bool store)
{
    m_imagePath = CutPath(path);
    if (store) GetAppConfigNode().GetOrCreateChild("Download").SetAttribute("DownloadFilePath", m_imagePath.toUtf8().constData());
    if (m_pathEdit) {
        m_pathEdit->setText(m_imagePath);
        m_pathEdit->setToolTip(m_imagePath);
    }
}

void CDownloadDlg::ShowBox(int textId, int captionId, uint32_t style)
{
    UiServices().ShowMessage(this, Text(textId), captionId, style);
}

void CDownloadDlg::Notify(const QString& type, const QString& sender)
{
    if (!m_skinError.isEmpty()) return;
    if (type == QLatin1String("click")) {
        if (sender == QLatin1String("UpdateFWInfoButton")) {
            StartTask(kTaskReadInfo, "Download");
        } else if (sender == QLatin1String("PathButton")) {
            ChooseImageFile();
        } else if (sender == QLatin1String("DownloadButton")) {
            if (QFileInfo(m_imagePath).isFile())
                StartTask(kTaskDownload, "Download");
            else
                ShowBox(10402, HX_CAPTION_NOTE, HX_MB_TOPMOST | HX_MB_ICONERROR);
        } else if (sender == QLatin1String("CheckVersionButton")) {
            ListCatalogueVersions();
        } else if (sender == QLatin1String("GetFWButton")) {
            std::string folder;
            if (FetchFirmwarePackage(&folder)) {
                const int partition = SelectedPartition();
                std::string candidate = PartitionImageInPackage(folder, partition);
                if (candidate.empty()) candidate = FirstImageInPackage(folder);
                SetImagePath(QString::fromStdString(candidate), false);
            }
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
    FileDialogRequest request;
    request.owner = nullptr;
    request.filter = QStringLiteral("Download Files (*.bin)|*.bin|All Files (*.*)|*.*||");
    request.initialName = m_pathEdit->text();
    request.fileMustExist = false;
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    if (!chosen) return;
    SetImagePath(*chosen, true);
}

void CDownloadDlg::StartTask(Task task, const char* threadName)
{
    if (!m_thread.IsThreadExit()) return;
    SetTaskWindowsEnabled(false);
    m_thread.StartThread(threadName, this, task, 0, 0x400000, 0);
}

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
    case kTaskDownload:
        m_downloader->DownloadImage(m_downloader->SelectedPartition(), m_imagePath.toStdString());
        break;
    case kTaskReadInfo:
        m_downloader->ReadFirmwareInfo();
        break;
    case kTaskFetchAndDownload:
        m_catalogue.SetIndexUrl(CatalogueUrl().toStdString());
        ::FetchAndDownload(m_catalogue, *m_downloader, *m_reporter, m_taskVersion, ProgramFolder().toStdString(),
                           this, nullptr);
        break;
    default:
        break;
    }
    QMetaObject::invokeMethod(this, [this] { SetTaskWindowsEnabled(true); }, Qt::QueuedConnection);
    return 0;
}

int CDownloadDlg::OnNetFileCopyProgress(intptr_t, uint64_t received, uint64_t total, double speedKBps)
{
    const int percent = PackageProgressPercent(received, total);
    m_reporter->SetText("GetVersionProgressText", QString::asprintf(LoadStringUtf8(10434), percent, speedKBps).toStdString());
    m_reporter->SetProgress("GetVersionProgress", 100, percent);
    return 1;
}

void CDownloadDlg::ListCatalogueVersions()
{
    m_versionCombo->clear();
    for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"}) Control(name)->setEnabled(false);
    // The module's version, when a module answers; the listing goes on without one.
    std::string moduleVersion;
    IRadarDevice* dev = m_downloader->Device();
    if (m_serial.PortNum > 0 &&
        QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, m_serial.PortNum, m_serial.BaudRate, m_serial.ByteSize,
                                                       m_serial.ParityMode, m_serial.StopBits, 2, 0, 1, 0, 500, 50)) {
        CBaseStringA version;
        QMX_Interface_RadarDevice_GetVersion(dev, version);
        moduleVersion = StripLeadingV(version.str());
        QMX_Interface_RadarDevice_Serial_Close(dev);
    }
    m_catalogue.SetIndexUrl(CatalogueUrl().toStdString());
    const CatalogueListing listing = ListNewerCatalogueVersions(m_catalogue, moduleVersion);
    if (!listing.ok) {
        DbgOutputA(2, "Firmware catalogue: %s\r\n", m_catalogue.LastError().c_str());
        ShowBox(listing.failureText, HX_CAPTION_NOTE, kBoxStyle);
        return;
    }
    for (const std::string& v : listing.newer) m_versionCombo->addItem(QString::fromStdString(v));
    if (m_versionCombo->count() > 0) {
        m_versionCombo->setCurrentIndex(0);
        for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"}) Control(name)->setEnabled(true);
    }
}

bool CDownloadDlg::FetchFirmwarePackage(std::string* packageFolder)
{
    const std::string version = m_versionCombo->count() > 0 ? m_versionCombo->currentText().toStdString() : std::string();
    if (version.empty()) return false;
    m_catalogue.SetIndexUrl(CatalogueUrl().toStdString());
    const PackageFetch f = ::FetchFirmwarePackage(m_catalogue, version, ProgramFolder().toStdString(), this);
    if (!f.error.empty()) DbgOutputA(2, "Firmware package %s: %s\r\n", version.c_str(), f.error.c_str());
    if (f.failureText) ShowBox(f.failureText, HX_CAPTION_ERROR, kBoxStyle);
    if (f.ok && packageFolder) *packageFolder = f.packageFolder;
    return f.ok;
}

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
