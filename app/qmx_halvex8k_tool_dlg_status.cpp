// The status panel under the page buttons, always visible: the link state (coloured), the
// port by its stable name with the baud rate, and the module's version and serial number.
#include "qmx_halvex8k_tool_dlg.h"

#include "main_window_helpers.h"

#include <QFileInfo>
#include <QLabel>

#include <algorithm>

using mainwnd::Text;

namespace {

// Below the page buttons, above the port controls (dialog units x 2).
const QRect kStatusRect(4, 206, 150, 68);

}  // namespace

void CQMX_Halvex8K_ToolDlg::CreateStatusLine()
{
    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("StatusLine"));
    m_statusLine->setTextFormat(Qt::RichText);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_statusLine->setGeometry(kStatusRect);
    UpdateStatusLine();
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
    const QString port = QFileInfo(QString::fromStdString(key)).fileName();

    QString state;
    QString colour;
    switch (m_linkState) {
    case LinkState::Connected: state = Text(10513); colour = QStringLiteral("#1a7f37"); break;
    case LinkState::Lost: state = Text(10515); colour = QStringLiteral("#c62828"); break;
    case LinkState::Reconnecting: state = Text(10516).replace(QStringLiteral("%s"), port); colour = QStringLiteral("#b26a00"); break;
    case LinkState::Disconnected: state = Text(10514); colour = QStringLiteral("#555555"); break;
    }
    QStringList lines{state};
    lines << (port.isEmpty() ? Text(10517) : Text(10510).replace(QStringLiteral("%s"), port));
    lines << Text(10511).replace(QStringLiteral("%s"), QString::number(static_cast<int32_t>(m_serial.BaudRate)));
    if (connected) {
        // Two %s in order: version, serial number (the module's texts are not searched).
        QString module = Text(10512);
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
