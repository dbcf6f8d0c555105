// The status panel under the page buttons, always visible: the link state (coloured), the
// port by its stable name with the baud rate, and the module's version and serial number;
// under it the buttons that open the log pane and the data folder.
#include "qmx_halvex8k_tool_dlg.h"

#include "controls/ui_seam.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "log_pane.h"
#include "main_window_helpers.h"
#include "charts/wave_wnd.h"
#include "resources/string_ids.h"

#include <QFileInfo>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <climits>

using mainwnd::Text;

namespace {

// Below the page buttons, above the port controls (dialog units x 2).
const QRect kStatusRect(4, 203, 150, 54);
// The log and data folder buttons under it.
const QRect kLogButtonRect(4, 257, 44, 19);
const QRect kFolderButtonRect(50, 257, 70, 19);
// The log pane takes the lower part of the page area when open.
const QRect kLogPaneRect(164, 296, 684, 140);
constexpr int kPaneGap = 4;

}  // namespace

void CQMX_Halvex8K_ToolDlg::CreateStatusLine()
{
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setTextFormat(Qt::RichText);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLine->setGeometry(kStatusRect);
    UpdateStatusLine();

    m_logButton = new QPushButton(Text(strid::kLog), this);
    m_logButton->setObjectName(QStringLiteral("LogButton"));
    m_logButton->setCheckable(true);
    m_logButton->setGeometry(kLogButtonRect);
    m_logButton->setToolTip(Text(strid::kShowsTheLinesOfThe));
    connect(m_logButton, &QPushButton::toggled, this, &CQMX_Halvex8K_ToolDlg::ShowLogPane);
    m_folderButton = new QPushButton(Text(strid::kDataFolder), this);
    m_folderButton->setObjectName(QStringLiteral("DataFolderButton"));
    m_folderButton->setGeometry(kFolderButtonRect);
    m_folderButton->setToolTip(Text(strid::kOpensTheFolderWithAppConfig));
    connect(m_folderButton, &QPushButton::clicked, this, &CQMX_Halvex8K_ToolDlg::OpenDataFolder);
    CreateLanguageButton();
}

void CQMX_Halvex8K_ToolDlg::CreateLogPane()
{
    m_logPane = new CLogPane(this);
    m_logPane->setGeometry(kLogPaneRect);
    m_logPane->hide();
}

void CQMX_Halvex8K_ToolDlg::ShowLogPane(bool show)
{
    if (!m_logPane) return;
    if (m_logButton && m_logButton->isChecked() != show) {
        const QSignalBlocker block(m_logButton);
        m_logButton->setChecked(show);
    }
    m_logPane->setVisible(show);
    if (show) m_logPane->raise();
    if (m_created) ApplyLayout();
}

void CQMX_Halvex8K_ToolDlg::GiveLogPaneRoom()
{
    // Only the charts give room: the controls above them keep their size and place. Charts and
    // the gaps between them shrink by one factor.
    for (QWidget* page : {static_cast<QWidget*>(&m_realtimePage), static_cast<QWidget*>(&m_capturePage)}) {
        const QList<CWaveWnd*> charts = page->findChildren<CWaveWnd*>(Qt::FindDirectChildrenOnly);
        if (charts.empty()) continue;
        int top = INT_MAX, bottom = 0;
        for (const CWaveWnd* c : charts) {
            top = std::min(top, c->y());
            bottom = std::max(bottom, c->geometry().bottom() + 1);
        }
        const int room = m_logPane->y() - kPaneGap - page->y();
        if (bottom <= room || bottom <= top || room <= top) continue;
        const double f = static_cast<double>(room - top) / (bottom - top);
        for (CWaveWnd* c : charts) {
            const int y0 = top + static_cast<int>((c->y() - top) * f);
            const int y1 = top + static_cast<int>((c->geometry().bottom() + 1 - top) * f);
            c->setGeometry(c->x(), y0, c->width(), y1 - y0);
        }
    }
}

void CQMX_Halvex8K_ToolDlg::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    m_openUrl = opener ? std::move(opener) : std::function<bool(const QUrl&)>(&QDesktopServices::openUrl);
}

bool CQMX_Halvex8K_ToolDlg::OpenDataFolder()
{
    // The program folder holds appConfig.xml, Log, SaveData and CaptureData.
    CBaseStringA folder;
    GetProgramPathA(0, folder);
    const QString path = QString::fromStdString(folder.str());
    if (!m_openUrl) SetUrlOpener(nullptr);
    if (m_openUrl(QUrl::fromLocalFile(path))) return true;
    DbgOutputA(2, "Cannot open the folder %s in the file manager.\r\n", folder.GetString());
    UiServices().ShowMessage(this, Text(strid::kCannotOpenTheFolder).replace(QStringLiteral("%s"), path), HX_CAPTION_ERROR, HX_MB_ICONERROR);
    return false;
}

void CQMX_Halvex8K_ToolDlg::SetLinkState(LinkState state)
{
    m_linkState = state;
    UpdateStatusLine();
}

QString CQMX_Halvex8K_ToolDlg::StatusText() const
{
    return m_statusLines.join(QLatin1Char('\n'));
}

void CQMX_Halvex8K_ToolDlg::UpdateStatusLine()
{
    if (!m_statusLine) return;
    const bool connected = m_linkState == LinkState::Connected;
    std::string key = connected || m_linkState == LinkState::Reconnecting ? m_connectedKey : std::string();
    if (key.empty() && SelectedPort()) key = SerialPortKey(*SelectedPort());
    // A stable name by its last part, a device of /dev by its name; a port without either (a
    // pseudo-terminal: /dev/pts/22 would read "22", a link elsewhere) by its path.
    const SerialPortEntry* entry = mainwnd::FindByKey(m_ports, key);
    QString port = QFileInfo(QString::fromStdString(key)).fileName();
    if (entry && entry->stablePath.empty() && !entry->systemPath.empty()) {
        const QFileInfo device(QString::fromStdString(entry->systemPath));
        if (device.isAbsolute() && device.path() != QStringLiteral("/dev")) port = device.filePath();
    }

    QString state;
    QString colour;
    switch (m_linkState) {
    case LinkState::Connected:
        state = Text(strid::kConnected);
        colour = QStringLiteral("#1a7f37");
        break;
    case LinkState::Lost:
        state = Text(strid::kLinkLost);
        colour = QStringLiteral("#c62828");
        break;
    case LinkState::Reconnecting:
        state = Text(strid::kLinkLostReconnectingWhenReturns).replace(QStringLiteral("%s"), port);
        colour = QStringLiteral("#b26a00");
        break;
    case LinkState::Disconnected:
        state = Text(strid::kNotConnected);
        colour = QStringLiteral("#555555");
        break;
    }
    QStringList lines{state};
    const QString baud = QString::number(static_cast<int32_t>(m_serial.BaudRate));
    if (port.isEmpty()) {
        lines << Text(strid::kNoPortSelected);
    } else {
        // Two %s in order: port, baud rate.
        QString where = Text(strid::kBaud);
        const qsizetype first = where.indexOf(QStringLiteral("%s"));
        const qsizetype second = where.indexOf(QStringLiteral("%s"), first + 2);
        if (second >= 0) where.replace(second, 2, baud);
        if (first >= 0) where.replace(first, 2, port);
        lines << where;
    }
    if (connected) {
        // Two %s in order: version, serial number (the module's texts are not searched).
        QString module = Text(strid::kSN);
        const qsizetype first = module.indexOf(QStringLiteral("%s"));
        const qsizetype second = module.indexOf(QStringLiteral("%s"), first + 2);
        if (second >= 0) module.replace(second, 2, m_moduleSerial);
        if (first >= 0) module.replace(first, 2, m_moduleVersion);
        lines << module;
    }
    m_statusLines = lines;

    // Long names are cut in the middle to the panel's width; the tooltip has them whole.
    const QFontMetrics metrics(m_statusLine->font());
    const int width = std::max(m_statusLine->width() - 2, 20);
    QStringList html;
    for (int i = 0; i < lines.size(); ++i) {
        const QString shown = metrics.elidedText(lines[i], Qt::ElideMiddle, width).toHtmlEscaped();
        html << (i == 0 ? QStringLiteral("<span style=\"color:%1\"><b>%2</b></span>").arg(colour, shown) : shown);
    }
    m_statusLine->setText(html.join(QStringLiteral("<br>")));
    m_statusLine->setToolTip(lines.join(QLatin1Char('\n')));
}
