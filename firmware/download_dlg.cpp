#include "download_dlg.h"

#include "file_utils.h"
#include "local_firmware_scan.h"

#include <QLabel>
#include <QVBoxLayout>

CDownloadDlg::CDownloadDlg() : QWidget(nullptr) {}

CDownloadDlg::~CDownloadDlg() = default;

bool CDownloadDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    setWindowTitle(QStringLiteral("DownloadDlg"));
    setObjectName(QStringLiteral("DownloadDlg"));
    m_pathLabel = new QLabel(this);
    m_pathLabel->setObjectName(QStringLiteral("DownloadFilePath"));
    m_pathLabel->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pathLabel, 0, Qt::AlignTop);
    hide();
    m_created = true;
    return true;
}

bool CDownloadDlg::FindNewerLocalFirmware(const char* moduleVersion, CBaseStringW& newerVersion)
{
    CBaseStringA home;
    if (!GetProgramPathA(0, home)) return false;
    CBaseStringA folder;
    CombinePathNameA(folder, home.GetString(), "Firmware");
    LocalFirmwareMatch match;
    if (!FindNewerFirmwareInFolder(folder.str(), moduleVersion, &match)) return false;
    newerVersion.Set(Utf8ToWide(match.version).c_str());
    m_imagePath = QString::fromStdString(match.path);
    if (m_pathLabel) {
        m_pathLabel->setText(m_imagePath);
        m_pathLabel->setToolTip(m_imagePath);
    }
    return true;
}
