#include "qmx_halvex8k_tool_dlg.h"

#include "device/appdata/app_settings.h"
#include "capture_picture_action.h"
#include "charts/chart_picture_menu.h"
#include "device/common/dbg_output.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "controls/page_link_resume.h"
#include "params/core/param_transfer.h"
#include "port_access_text.h"
#include "device/radar_catalogue.h"
#include "resources/string_table.h"
#include "controls/ui_font.h"
#include "controls/ui_seam.h"
#include "charts/wave_wnd.h"
#include "device/common/value_text.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// Main-connection constants of the open call: protocol 2, stay in command mode, read version
// and serial number, 500 ms acknowledgement time-out, 150 ms settle time.
constexpr int kOpenProtocol = 2;
constexpr int kOpenEnterCmdMode = 1;
constexpr int kOpenReadVersion = 1;
constexpr int kOpenReadSerial = 1;
constexpr int kOpenAckTimeoutMs = 500;
constexpr int kOpenSettleMs = 150;

// Hot-plug: the list follows plugging within a second.
constexpr int kPortPollMs = 500;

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

}  // namespace

CQMX_Halvex8K_ToolDlg::CQMX_Halvex8K_ToolDlg() : QDialog(nullptr), m_enumerator(&EnumerateSerialPorts) {}

CQMX_Halvex8K_ToolDlg::~CQMX_Halvex8K_ToolDlg() { DestroyWindowSequence(); }

QWidget* CQMX_Halvex8K_ToolDlg::Item(int controlId) const { return DlgItem(this, controlId); }

bool CQMX_Halvex8K_ToolDlg::Create()
{
    if (m_created) return true;
    // 1. Controls, window kind and icon.
    if (BuildDialogFromTemplate(this, 1000) < 0) return false;
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    m_icon = QIcon(QStringLiteral(":/ICON/128"));  // icon resource 128; absent in test programs
    if (!m_icon.isNull()) setWindowIcon(m_icon);
    m_portList = qobject_cast<QComboBox*>(Item(kPortList));
    m_baudEdit = qobject_cast<QLineEdit*>(Item(kBaudEdit));
    m_connectButton = qobject_cast<QPushButton*>(Item(kConnectButton));
    m_versionLabel = qobject_cast<QLabel*>(Item(kVersionLabel));
    if (!m_portList || !m_baudEdit || !m_connectButton || !m_versionLabel) return false;

    // 2. Caption with the executable's version.
    wchar_t version[260] = {};
    const std::wstring exe = QCoreApplication::applicationFilePath().toStdWString();
    if (!GetFileVersionW(exe.c_str(), version, 260)) version[0] = 0;
    setWindowTitle(QStringLiteral("%1(v%2)").arg(windowTitle(), QString::fromWCharArray(version)));

    // 3. Serial settings and the record's data type from the settings tree.
    ReadSerialSettings();

    // 4. The device handle, with this window as its listener.
    m_device = QMX_Interface_RadarDevice_Serial_Create();
    QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(m_device, this, 0);

    // 5, 6. The pages share the handle and the record and take the placeholder's rectangle.
    m_paramPage.SetDevice(m_device, &m_config);
    m_realtimePage.SetDevice(m_device, &m_config);
    m_capturePage.SetDevice(m_device, &m_config);
    const QRect pageRect = Item(kPagePlaceholder) ? Item(kPagePlaceholder)->geometry() : QRect();
    m_paramPage.Create(this);
    m_realtimePage.Create(this);
    m_capturePage.Create(this);
    m_downloadPage.Create(this);
    for (QWidget* page : {static_cast<QWidget*>(&m_paramPage), static_cast<QWidget*>(&m_realtimePage),
                          static_cast<QWidget*>(&m_capturePage), static_cast<QWidget*>(&m_downloadPage)})
        page->setGeometry(pageRect);
    // Every chart of every page: "Save picture..." and "Copy picture" on its context menu.
    for (CWaveWnd* chart : findChildren<CWaveWnd*>()) CChartPictureMenu::Attach(chart);
    AttachCapturePictureAction(m_capturePage);

    // 7. The firmware page's copy of the serial settings; the baud edit.
    CopySerialToFirmwarePage();
    m_baudEdit->setText(QString::number(static_cast<int32_t>(m_serial.BaudRate)));
    connect(m_baudEdit, &QLineEdit::textChanged, this, &CQMX_Halvex8K_ToolDlg::OnBaudRateChanged);

    // 8. Placeholder and version label hidden, the parameter page shown.
    Item(kPagePlaceholder)->hide();
    m_versionLabel->hide();
    for (int id : {kParamPageButton, kRealtimePageButton, kCapturePageButton, kFirmwarePageButton}) {
        if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) connect(b, &QAbstractButton::clicked, this, [this, id] { OnPageButton(id); });
    }
    if (auto* b = qobject_cast<QAbstractButton*>(Item(kParamPageButton))) b->setChecked(true);
    m_paramPage.hide();
    m_realtimePage.hide();
    m_capturePage.hide();
    m_downloadPage.hide();
    m_paramPage.show();
    m_connectButton->setEnabled(true);
    connect(m_connectButton, &QPushButton::clicked, this, &CQMX_Halvex8K_ToolDlg::OnConnect);
    if (auto* b = qobject_cast<QPushButton*>(Item(kRefreshButton))) connect(b, &QPushButton::clicked, this, &CQMX_Halvex8K_ToolDlg::OnRefresh);
    connect(m_portList, &QComboBox::currentIndexChanged, this, &CQMX_Halvex8K_ToolDlg::OnPortSelectionChanged);
    // A port the system does not enumerate can be typed as a path.
    m_portList->setEditable(true);
    m_portList->setInsertPolicy(QComboBox::NoInsert);
    if (QLineEdit* edit = m_portList->lineEdit()) connect(edit, &QLineEdit::editingFinished, this, &CQMX_Halvex8K_ToolDlg::OnPortTextEntered);

    // 9. The run's log file (it tells a program folder fall-back itself).
    m_logFile.Open();

    // 10. Ports, then the hot-plug poll.
    OnRefresh();
    m_portTimer.setInterval(kPortPollMs);
    connect(&m_portTimer, &QTimer::timeout, this, &CQMX_Halvex8K_ToolDlg::PollPorts);
    m_portTimer.start();

    // 11. The resize tool takes the design size and every child's rectangle.
    m_resizeTool.Reset();
    m_resizeTool.SetDesignSize(width(), height());
    m_resizeTool.SetWindow(this);
    m_resizeTool.Attach(this);
    m_resizeTool.Enable(true);

    m_created = true;
    return true;
}

int CQMX_Halvex8K_ToolDlg::DoModal()
{
    if (!m_created && !Create()) return QDialog::Rejected;
    // Centred on the screen, as the window first appears.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    const int result = exec();
    DestroyWindowSequence();
    return result;
}

void CQMX_Halvex8K_ToolDlg::DestroyWindowSequence()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    m_portTimer.stop();
    m_lostKey.clear();
    m_paramPage.DestroyPage();
    m_realtimePage.DestroyPage();
    m_capturePage.DestroyPage();
    QMX_Interface_RadarDevice_Serial_DelRadarDeviceListener(m_device, this);
    if (QMX_Interface_RadarDevice_IsConnected(m_device)) {
        int flag = 0;
        DisconnectDevice(&flag);
    }
    m_closing = true;
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    QMX_Interface_RadarDevice_Serial_Destroy(m_device);
    m_device = nullptr;
    m_paramPage.SetDevice(nullptr, &m_config);
    m_realtimePage.SetDevice(nullptr, &m_config);
    m_capturePage.SetDevice(nullptr, &m_config);
    StoreBaudRate();
    m_logFile.Close();
}

void CQMX_Halvex8K_ToolDlg::ReadSerialSettings()
{
    const XMLNode app = GetAppConfigNode();
    int32_t value = 0;
    uint32_t baud = 0;
    if (app.ReadAttributeValue("BaudRate", &baud, DIGITAL_TYPE_UINT32) == XMLValueResult::Converted) m_serial.BaudRate = baud;
    // The three line codes are stored in 8 bits.
    if (app.ReadAttributeValue("ByteSize", &value, DIGITAL_TYPE_INT32) == XMLValueResult::Converted)
        m_serial.ByteSize = static_cast<uint8_t>(value);
    if (app.ReadAttributeValue("ParityMode", &value, DIGITAL_TYPE_INT32) == XMLValueResult::Converted)
        m_serial.ParityMode = static_cast<uint8_t>(value);
    if (app.ReadAttributeValue("StopBits", &value, DIGITAL_TYPE_INT32) == XMLValueResult::Converted)
        m_serial.StopBits = static_cast<uint8_t>(value);
    uint32_t dataType = 0;
    if (app.ReadAttributeValue("DataType", &dataType, DIGITAL_TYPE_UINT32) == XMLValueResult::Converted) m_config.DataType = dataType;
    // The port chosen last, by its stable name; reconnecting after a lost link (off unless set).
    if (const char* port = app.GetAttribute("PortName")) m_settingPortKey = port;
    int32_t reconnect = 0;
    if (app.ReadAttributeValue("Reconnect", &reconnect, DIGITAL_TYPE_INT32) == XMLValueResult::Converted) m_reconnectSetting = reconnect != 0;
}

void CQMX_Halvex8K_ToolDlg::CopySerialToFirmwarePage() { m_downloadPage.SetSerialSetting(m_serial); }

void CQMX_Halvex8K_ToolDlg::StoreBaudRate()
{
    XMLNode app = GetAppConfigNode();
    app.SetAttribute("BaudRate", static_cast<int64_t>(m_serial.BaudRate));
    // With the speed, the port it was for; a file without the attribute gains it only once a
    // port was chosen.
    if (const SerialPortEntry* port = SelectedPort()) m_settingPortKey = SerialPortKey(*port);
    if (!m_settingPortKey.empty()) app.SetAttribute("PortName", m_settingPortKey.c_str());
}

void CQMX_Halvex8K_ToolDlg::SetPortEnumerator(std::function<std::vector<SerialPortEntry>()> enumerator)
{
    m_enumerator = enumerator ? std::move(enumerator) : std::function<std::vector<SerialPortEntry>()>(&EnumerateSerialPorts);
}

std::vector<SerialPortEntry> CQMX_Halvex8K_ToolDlg::EnumeratePorts()
{
    std::vector<SerialPortEntry> ports = m_enumerator();
    // A typed path is listed while it exists: a pseudo-terminal or a link can go and come back.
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
    UiServices().ShowMessage(this, QString::fromUtf8(LoadStringUtf8(10755)).replace(QStringLiteral("%s"), text),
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
    FillPortList(EnumeratePorts(), SerialPortKey(entry));
    return SelectedPort() != nullptr;
}

void CQMX_Halvex8K_ToolDlg::OnPortSelectionChanged()
{
    const SerialPortEntry* port = SelectedPort();
    m_serial.PortNum = port ? port->number : -1;
    if (m_portList) m_portList->setToolTip(port ? m_portList->itemText(m_portList->currentIndex()) : QString());
    // The narrow edit shows the start of the name, as the closed list would.
    if (m_portList && m_portList->lineEdit()) m_portList->lineEdit()->setCursorPosition(0);
    CopySerialToFirmwarePage();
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
}

void CQMX_Halvex8K_ToolDlg::OnConnect()
{
    const CWaitCursorScope wait;
    // The user's own choice ends waiting for a lost port.
    m_lostKey.clear();
    m_resumePage = nullptr;
    ++m_inSequence;
    ConnectSequence();
    StoreBaudRate();
    --m_inSequence;
}

void CQMX_Halvex8K_ToolDlg::ConnectSequence()
{
    if (QMX_Interface_RadarDevice_IsConnected(m_device)) {
        int flag = 0;
        DisconnectDevice(&flag);
        if (!flag) UiServices().ShowMessage(this, Text(10107), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (m_serial.PortNum == -1) {
        UiServices().ShowMessage(this, Text(10102), HX_CAPTION_ERROR, HX_MB_ICONERROR | HX_MB_TOPMOST);
        return;
    }
    if (!QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_serial.PortNum, m_serial.BaudRate, m_serial.ByteSize,
                                                       m_serial.ParityMode, m_serial.StopBits, kOpenProtocol,
                                                       kOpenEnterCmdMode, kOpenReadVersion, kOpenReadSerial,
                                                       kOpenAckTimeoutMs, kOpenSettleMs)) {
        // The library's reason (missing port, permission and its fix) goes with the message;
        // a port the user may not open gets the fix in the interface language.
        CBaseStringA reason;
        QMX_Interface_RadarDevice_GetLastError(m_device, reason);
        DbgOutputA(2, "Open port %d failed: %s\r\n", m_serial.PortNum, reason.GetString());
        QString text = Text(10104);
        const SerialPortEntry* port = SelectedPort();
        if (port && port->accessDenied) text += QStringLiteral("\r\n") + PortAccessFixText(SerialAccessFixFor(*port));
        else if (!reason.IsEmpty()) text += QStringLiteral("\r\n") + QString::fromUtf8(reason.GetString());
        UiServices().ShowMessage(this, text, HX_CAPTION_ERROR, HX_MB_ICONERROR | HX_MB_TOPMOST);
        return;
    }
    m_connectedKey = SelectedPort() ? SerialPortKey(*SelectedPort()) : std::string();
    // The module is still in command mode from the open; a failed read keeps the record.
    ReadSetting_RadarOperatorConfig(m_device, &m_config);
    m_paramPage.ShowRecord();
    m_realtimePage.ApplyRecord();
    m_capturePage.ResizeSeries();

    const int transfer = QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(m_device);
    QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    if (!transfer) UiServices().ShowMessage(this, Text(10106), HX_CAPTION_ERROR, HX_MB_ICONERROR);

    CBaseStringA version;
    QMX_Interface_RadarDevice_GetVersion(m_device, version);
    CBaseStringW newer;
    if (m_downloadPage.FindNewerLocalFirmware(version.GetString(), newer)) {
        const QString text = QString::asprintf(LoadStringUtf8(10440), WideToUtf8(newer.str()).c_str());
        UiServices().ShowMessage(this, text, HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
    }
}

void CQMX_Halvex8K_ToolDlg::DisconnectDevice(int* flag)
{
    m_closing = true;
    QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 150);
    const uint16_t id = PARAM_FUNCTION_MODE;
    const uint32_t value = RADAR_FUNCTION_MODE_FUNCTION;
    const int ok = QMX_Interface_RadarDevice_Protocol_SetParameter(m_device, RADAR_CMD_SET_FUNCTION_MODE, 1, &id, &value, 2000);
    if (flag) *flag = ok != 0 ? 1 : 0;
    QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    QMX_Interface_RadarDevice_Serial_Close(m_device);
    m_closing = false;
}

void CQMX_Halvex8K_ToolDlg::OnPageButton(int buttonId)
{
    m_paramPage.hide();
    m_realtimePage.hide();
    m_capturePage.hide();
    m_downloadPage.hide();
    if (auto* b = qobject_cast<QAbstractButton*>(Item(buttonId))) b->setChecked(true);
    switch (buttonId) {
    case kParamPageButton: m_paramPage.show(); break;
    case kRealtimePageButton: m_realtimePage.show(); break;
    case kCapturePageButton: m_capturePage.show(); break;
    case kFirmwarePageButton: {
        m_downloadPage.show();
        m_lostKey.clear();  // the firmware page owns the port from here
        m_resumePage = nullptr;
        m_connectButton->setEnabled(false);
        // The firmware page opens the port itself; this connection ends silently.
        if (QMX_Interface_RadarDevice_IsConnected(m_device)) {
            int flag = 0;
            DisconnectDevice(&flag);
        }
        return;
    }
    default: return;
    }
    m_connectButton->setEnabled(true);
}

void CQMX_Halvex8K_ToolDlg::OnRadarDeviceConnected(IRadarDevice*, uint64_t)
{
    QMetaObject::invokeMethod(this, [this] { HandleConnected(); }, Qt::QueuedConnection);
}

void CQMX_Halvex8K_ToolDlg::OnRadarDeviceDisconnected(IRadarDevice*, uint64_t)
{
    // Told while we close the port ourselves, or by the library when the link went. What the
    // pages were running is taken now, before their workers notice the loss and stop.
    const bool lost = !m_closing.load();
    std::vector<std::pair<int, bool>> running;
    if (lost && m_reconnectSetting)
        for (const auto& [id, hook] : m_resumeHooks) running.emplace_back(id, hook && hook->ResumableWorkRunning());
    QMetaObject::invokeMethod(this, [this, lost, running] { HandleDisconnected(lost, running); }, Qt::QueuedConnection);
}

void CQMX_Halvex8K_ToolDlg::HandleConnected()
{
    if (!m_device || m_destroyed) return;
    CBaseStringA version, serial;
    QMX_Interface_RadarDevice_GetVersion(m_device, version);
    QMX_Interface_RadarDevice_GetSerialNumber(m_device, serial);
    // The library's texts are narrow strings in the local code page. The label draws "\r" as
    // blank space, so the text keeps its Windows line break.
    m_versionLabel->setText(QStringLiteral("Ver: %1\r\nSN: %2")
                                .arg(QString::fromLocal8Bit(version.GetString()), QString::fromLocal8Bit(serial.GetString())));
    m_connectButton->setText(Text(10101));
    m_versionLabel->show();
}

void CQMX_Halvex8K_ToolDlg::HandleDisconnected(bool lost, std::vector<std::pair<int, bool>> running)
{
    if (m_destroyed) return;
    const bool awaitReturn = lost && m_reconnectSetting && !m_connectedKey.empty() && m_connectButton->isEnabled();
    if (awaitReturn) {
        const auto [pageId, hook] = VisiblePageResume();
        m_resumePage = hook;
        m_resumePending = false;
        for (const auto& [id, wasRunning] : running)
            if (id == pageId) m_resumePending = hook && wasRunning;
    }
    m_realtimePage.StopRealtime();
    m_capturePage.StopNoiseScan();
    m_connectButton->setText(Text(10100));
    m_versionLabel->hide();
    if (!awaitReturn) return;
    m_lostKey = m_connectedKey;
    m_lostSeenAbsent = false;
    DbgOutputA(2, "Link to %s lost; reconnecting when it returns.\r\n", m_lostKey.c_str());
    m_versionLabel->setText(Text(10754).replace(QStringLiteral("%s"), QString::fromStdString(m_lostKey)));
    m_versionLabel->show();
}

void CQMX_Halvex8K_ToolDlg::TryReconnect()
{
    const std::string key = m_lostKey;
    const SerialPortEntry* port = FindByKey(m_ports, key);
    if (!port || !SelectPortNumber(port->number)) return;
    DbgOutputA(2, "Port %s is back; reconnecting.\r\n", key.c_str());
    {
        const CWaitCursorScope wait;
        ++m_inSequence;
        ConnectSequence();
        StoreBaudRate();
        --m_inSequence;
    }
    if (!QMX_Interface_RadarDevice_IsConnected(m_device)) {
        // Wait for it to go and come back again.
        m_lostSeenAbsent = false;
        DbgOutputA(2, "Reconnecting to %s failed; waiting for it to return again.\r\n", key.c_str());
        return;
    }
    m_lostKey.clear();
    IPageLinkResume* page = m_resumePage;
    const bool resume = m_resumePending && page && page == VisiblePageResume().second;
    m_resumePage = nullptr;
    m_resumePending = false;
    if (resume) {
        DbgOutputA(2, "Reconnected to %s; resuming the %s.\r\n", key.c_str(), page->ResumeActivityName());
        page->ResumeAfterReconnect();
    } else {
        DbgOutputA(2, "Reconnected to %s.\r\n", key.c_str());
    }
}

void CQMX_Halvex8K_ToolDlg::SetPageResumeHook(int pageButtonId, IPageLinkResume* hook)
{
    for (auto& [id, h] : m_resumeHooks) {
        if (id == pageButtonId) {
            h = hook;
            return;
        }
    }
    m_resumeHooks.emplace_back(pageButtonId, hook);
}

std::pair<int, IPageLinkResume*> CQMX_Halvex8K_ToolDlg::VisiblePageResume()
{
    const std::pair<int, QWidget*> pages[] = {{kParamPageButton, &m_paramPage},
                                              {kRealtimePageButton, &m_realtimePage},
                                              {kCapturePageButton, &m_capturePage}};
    for (const auto& [id, page] : pages) {
        if (!page->isVisibleTo(this)) continue;
        for (const auto& [hookId, hook] : m_resumeHooks)
            if (hookId == id) return {id, hook};
        return {id, nullptr};
    }
    return {0, nullptr};
}

void CQMX_Halvex8K_ToolDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!m_created || isMinimized()) return;
    double sx = 1.0, sy = 1.0;
    if (!m_resizeTool.OnParentSize(width(), height(), &sx, &sy)) return;
    m_scale = std::min(sx, sy);
    m_realtimePage.SetScaleFactor(m_scale);
    m_capturePage.SetScaleFactor(m_scale);
    QFont font = InterfaceFont(PointsToPixels(8));
    font.setPointSizeF(std::max(8.0 * m_scale, 1.0));
    font.setWeight(QFont::Normal);
    m_realtimePage.ReplaceTextFont(font);
    m_realtimePage.RefreshTargetDisplay();
    m_realtimePage.SetupCharts();
    m_capturePage.SetupCharts();
    m_capturePage.RefreshCharts();
}

void CQMX_Halvex8K_ToolDlg::closeEvent(QCloseEvent* e)
{
    done(QDialog::Rejected);
    e->accept();
}

void CQMX_Halvex8K_ToolDlg::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
