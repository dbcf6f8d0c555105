// The port list: enumeration (typed paths included), the hot-plug poll, the selection and
// the baud edit.
#include "qmx_halvex8k_tool_dlg.h"

#include "device/common/dbg_output.h"
#include "main_window_helpers.h"
#include "port_access_text.h"
#include "controls/ui_seam.h"
#include "resources/string_ids.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace mainwnd {

bool SamePorts(const std::vector<SerialPortEntry>& a, const std::vector<SerialPortEntry>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].stablePath != b[i].stablePath || a[i].description != b[i].description ||
            a[i].accessDenied != b[i].accessDenied || a[i].number != b[i].number)
            return false;
    }
    return true;
}

const SerialPortEntry* FindByKey(const std::vector<SerialPortEntry>& ports, const std::string& key)
{
    if (key.empty()) return nullptr;
    for (const SerialPortEntry& p : ports)
        if (SerialPortKey(p) == key) return &p;
    // A setting written before the port had a stable name, or a bare name typed.
    for (const SerialPortEntry& p : ports)
        if (p.name == key || p.systemPath == key) return &p;
    return nullptr;
}

}  // namespace mainwnd

using mainwnd::FindByKey;
using mainwnd::SamePorts;

void CQMX_Halvex8K_ToolDlg::SetPortEnumerator(std::function<std::vector<SerialPortEntry>()> enumerator, bool everyTick)
{
    m_pollEveryTick = enumerator && everyTick;
    m_enumerator = enumerator ? std::move(enumerator) : std::function<std::vector<SerialPortEntry>()>(&EnumerateSerialPorts);
}

std::vector<SerialPortEntry> CQMX_Halvex8K_ToolDlg::EnumeratePorts()
{
    std::vector<SerialPortEntry> ports = m_enumerator();
    // A typed path is listed while it exists: a pseudo-terminal or a link can go and come back.
    const auto gone = [this](const SerialPortEntry& p) {
        return std::any_of(m_typedPorts.begin(), m_typedPorts.end(), [&](const SerialPortEntry& typed) {
            return typed.number == p.number && !QFileInfo::exists(QString::fromStdString(typed.systemPath));
        });
    };
    ports.erase(std::remove_if(ports.begin(), ports.end(), gone), ports.end());
    for (const SerialPortEntry& typed : m_typedPorts) {
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry& p) { return p.number == typed.number; });
        if (!listed && QFileInfo::exists(QString::fromStdString(typed.systemPath))) ports.push_back(typed);
    }
    return ports;
}

void CQMX_Halvex8K_ToolDlg::FillPortList(std::vector<SerialPortEntry> ports, const std::string& selectKey)
{
    m_ports = std::move(ports);
    int select = -1;
    {
        const QSignalBlocker block(m_portList);
        m_portList->clear();
        for (size_t i = 0; i < m_ports.size(); ++i) {
            const SerialPortEntry& port = m_ports[i];
            QString text = QString::fromStdString(SerialPortDisplayName(port));
            if (port.accessDenied) text += PortAccessMark();
            m_portList->addItem(text, port.number);
            if (select < 0 && !selectKey.empty() && FindByKey({port}, selectKey)) select = static_cast<int>(i);
        }
        m_portList->setCurrentIndex(select);
        if (select < 0 && m_portList->lineEdit()) m_portList->lineEdit()->clear();
        // The closed list is narrow; its popup shows every name with its description whole.
        if (QAbstractItemView* view = m_portList->view())
            view->setMinimumWidth(std::max(m_portList->width(), view->sizeHintForColumn(0) + 2 * view->frameWidth() + 8));
    }
    OnPortSelectionChanged();
    TellAccessOnce();
}

const SerialPortEntry* CQMX_Halvex8K_ToolDlg::SelectedPort() const
{
    const int index = m_portList ? m_portList->currentIndex() : -1;
    return index >= 0 && index < static_cast<int>(m_ports.size()) ? &m_ports[static_cast<size_t>(index)] : nullptr;
}

void CQMX_Halvex8K_ToolDlg::OnRefresh()
{
    if (!m_portList) return;
    // The selection stays on its port; else the port chosen last; else the first.
    std::vector<SerialPortEntry> ports = EnumeratePorts();
    std::string key = SelectedPort() ? SerialPortKey(*SelectedPort()) : std::string();
    if (!FindByKey(ports, key)) key = m_settingPortKey;
    if (!FindByKey(ports, key)) key = ports.empty() ? std::string() : SerialPortKey(ports.front());
    FillPortList(std::move(ports), key);
}

void CQMX_Halvex8K_ToolDlg::RememberTypedPath(const std::string& path)
{
    m_rememberedPaths.erase(std::remove(m_rememberedPaths.begin(), m_rememberedPaths.end(), path), m_rememberedPaths.end());
    m_rememberedPaths.push_back(path);
    if (m_rememberedPaths.size() > mainwnd::kMaxRememberedPaths) m_rememberedPaths.erase(m_rememberedPaths.begin());
}

bool CQMX_Halvex8K_ToolDlg::RegisterRememberedPaths()
{
    bool added = false;
    for (const std::string& path : m_rememberedPaths) {
        const bool known = std::any_of(m_typedPorts.begin(), m_typedPorts.end(), [&](const SerialPortEntry& p) {
            return p.systemPath == path || p.name == path;
        });
        if (known || !QFileInfo::exists(QString::fromStdString(path))) continue;
        SerialPortEntry entry;
        std::string error;
        if (!RegisterTypedSerialPort(path, &entry, &error)) continue;
        m_typedPorts.push_back(entry);
        added = true;
    }
    return added;
}

void CQMX_Halvex8K_ToolDlg::OnPortTick()
{
    bool changed = m_portWatch.FoldersChanged() || m_pollEveryTick;
    if (RegisterRememberedPaths()) changed = true;
    // A typed path (a pseudo-terminal, a link) can go and come back without a device event.
    for (const SerialPortEntry& typed : m_typedPorts) {
        const bool listed = std::any_of(m_ports.begin(), m_ports.end(), [&](const SerialPortEntry& p) { return p.number == typed.number; });
        if (listed != QFileInfo::exists(QString::fromStdString(typed.systemPath))) changed = true;
    }
    if (changed) PollPorts();
}

void CQMX_Halvex8K_ToolDlg::PollPorts()
{
    // Not from a message box's loop inside a connect or disconnect: the sequence owns the
    // selection until it ends.
    if (!m_portList || m_destroyed || m_inSequence > 0) return;
    std::vector<SerialPortEntry> ports = EnumeratePorts();
    if (!m_lostKey.empty() && !FindByKey(ports, m_lostKey)) m_lostSeenAbsent = true;
    if (!SamePorts(ports, m_ports)) {
        const SerialPortEntry* selected = SelectedPort();
        std::string key = selected ? SerialPortKey(*selected) : std::string();
        if (key.empty()) {
            // Nothing selected: a newly plugged port is the one the user is after.
            for (const SerialPortEntry& p : ports) {
                if (!FindByKey(m_ports, SerialPortKey(p))) {
                    key = SerialPortKey(p);
                    break;
                }
            }
        }
        FillPortList(std::move(ports), key);
    }
    if (!m_lostKey.empty() && m_lostSeenAbsent && FindByKey(m_ports, m_lostKey)) TryReconnect();
}

void CQMX_Halvex8K_ToolDlg::TellAccessOnce()
{
    if (m_accessTold) return;
    const QString notice = PortAccessNotice(m_ports);
    if (notice.isEmpty()) return;
    m_accessTold = true;
    DbgOutputA(2, "%s\r\n", notice.toUtf8().constData());
    // After the window is up, not in the middle of building it.
    QMetaObject::invokeMethod(
        this, [this, notice] { if (!m_destroyed) UiServices().ShowMessage(this, notice, HX_CAPTION_NOTE, HX_MB_ICONWARNING); },
        Qt::QueuedConnection);
}

void CQMX_Halvex8K_ToolDlg::OnPortTextEntered()
{
    if (!m_portList || !m_portList->lineEdit()) return;
    const QString text = m_portList->lineEdit()->text().trimmed();
    const int index = m_portList->currentIndex();
    if (text.isEmpty() || (index >= 0 && text == m_portList->itemText(index))) return;
    std::string error;
    if (SelectPortText(text, &error)) return;
    UiServices().ShowMessage(this, QString::fromUtf8(LoadStringUtf8(strid::kNoSuchPort)).replace(QStringLiteral("%s"), text),
                             HX_CAPTION_ERROR, HX_MB_ICONERROR);
    const QSignalBlocker block(m_portList);
    if (index >= 0) m_portList->lineEdit()->setText(m_portList->itemText(index));
}

bool CQMX_Halvex8K_ToolDlg::SelectPortText(const QString& text, std::string* error)
{
    if (!m_portList) return false;
    const std::string typed = text.trimmed().toStdString();
    const SerialPortEntry* listed = FindByKey(m_ports, typed);
    if (!listed) {
        for (const SerialPortEntry& p : m_ports)
            if (SerialPortDisplayName(p) == typed) listed = &p;
    }
    if (listed) return SelectPortNumber(listed->number);
    SerialPortEntry entry;
    if (!RegisterTypedSerialPort(typed, &entry, error)) return false;
    m_typedPorts.push_back(entry);
    RememberTypedPath(typed);
    FillPortList(EnumeratePorts(), SerialPortKey(entry));
    return SelectedPort() != nullptr;
}

void CQMX_Halvex8K_ToolDlg::OnPortSelectionChanged()
{
    const SerialPortEntry* port = SelectedPort();
    m_serial.PortNum = port ? port->number : -1;
    if (m_portList) {
        // A port the list does not show can be typed as a path.
        const QString typeHint = QString::fromUtf8(LoadStringUtf8(strid::kAPortTheListDoes));
        m_portList->setToolTip(port ? m_portList->itemText(m_portList->currentIndex()) + QStringLiteral("\n") + typeHint : typeHint);
    }
    // The narrow edit shows the start of the name, as the closed list would.
    if (m_portList && m_portList->lineEdit()) m_portList->lineEdit()->setCursorPosition(0);
    CopySerialToFirmwarePage();
    UpdateStatusLine();
}

void CQMX_Halvex8K_ToolDlg::ClearPortSelection()
{
    if (!m_portList) return;
    {
        const QSignalBlocker block(m_portList);
        m_portList->setCurrentIndex(-1);
        if (m_portList->lineEdit()) m_portList->lineEdit()->clear();
    }
    OnPortSelectionChanged();
}

bool CQMX_Halvex8K_ToolDlg::SelectPortNumber(int portNumber)
{
    if (!m_portList) return false;
    int index = m_portList->findData(portNumber);
    if (index < 0) {
        // A port registered since the list was filled (the simulator's).
        OnRefresh();
        index = m_portList->findData(portNumber);
    }
    if (index < 0) return false;
    {
        const QSignalBlocker block(m_portList);
        m_portList->setCurrentIndex(index);
    }
    OnPortSelectionChanged();
    return true;
}

void CQMX_Halvex8K_ToolDlg::OnBaudRateChanged()
{
    // Read as a signed 32-bit number: text that is not one (empty, or beyond its range) reads
    // as 0 rather than as some other speed made of its low bits.
    bool ok = false;
    const int value = m_baudEdit ? m_baudEdit->text().trimmed().toInt(&ok) : 0;
    m_serial.BaudRate = ok ? static_cast<uint32_t>(value) : 0u;
    CopySerialToFirmwarePage();
    UpdateStatusLine();
}
