#include "qmx_halvex8k_tool_dlg.h"

#include "device/appdata/app_settings.h"
#include "capture_picture_action.h"
#include "report_action.h"
#include "charts/chart_picture_menu.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "main_window_helpers.h"
#include "device/common/value_text.h"
#include "controls/ui_font.h"
#include "charts/wave_wnd.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>

namespace {

// Hot-plug: the list follows plugging within a second.
constexpr int kPortPollMs = 500;
constexpr int kDeviceEventDelayMs = 300;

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

    // The run's log file (it tells a program folder fall-back itself), before anything that
    // reads settings: a value corrected on reading is logged. The pane shows the same lines.
    CreateLogPane();
    m_logFile.Open();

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
    AttachReportAction(*this);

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

    // 10. Ports, then the hot-plug poll.
    OnRefresh();
    m_portTimer.setInterval(kPortPollMs);
    m_portWatch.FoldersChanged();  // the stamps of what OnRefresh saw
    connect(&m_portTimer, &QTimer::timeout, this, &CQMX_Halvex8K_ToolDlg::OnPortTick);
    m_portTimer.start();
    m_deviceEventDelay.setSingleShot(true);
    m_deviceEventDelay.setInterval(kDeviceEventDelayMs);
    connect(&m_portWatch, &CPortWatch::DeviceEvent, &m_deviceEventDelay, qOverload<>(&QTimer::start));
    connect(&m_deviceEventDelay, &QTimer::timeout, this, &CQMX_Halvex8K_ToolDlg::PollPorts);

    InstallShortcuts();
    CreateStatusLine();
    LayOutLeftColumn();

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
    AbortReportAction(*this);
    m_portTimer.stop();
    m_deviceEventDelay.stop();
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
    m_portLock.Release();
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
    // Typed paths (pseudo-terminals, links) of earlier runs, offered again while they exist.
    if (const char* typed = app.GetAttribute("TypedPorts")) {
        for (const QString& path : QString::fromUtf8(typed).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            if (m_rememberedPaths.size() < mainwnd::kMaxRememberedPaths) m_rememberedPaths.push_back(path.toStdString());
        RegisterRememberedPaths();
    }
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
    if (!m_rememberedPaths.empty() || app.GetAttribute("TypedPorts")) {
        std::string joined;
        for (const std::string& path : m_rememberedPaths) joined += (joined.empty() ? "" : "|") + path;
        app.SetAttribute("TypedPorts", joined.c_str());
    }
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
    // The user's close asks before the parameter page's unwritten values go; a termination
    // does not (they stay in the settings).
    if (!property("hxShuttingDown").toBool() && !m_paramPage.ConfirmClose()) {
        e->ignore();
        return;
    }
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
