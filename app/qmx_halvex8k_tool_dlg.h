// The main window: navigation between the four pages, the serial port controls, and the one
// radar device handle that the parameter, realtime and capture pages share. It runs the
// connect and disconnect sequences and listens to the device library, whose reports it
// carries over to the UI thread before touching any control.
#pragma once

#include "capture/data_process_dlg.h"
#include "firmware/download_dlg.h"
#include "device/appdata/log_file.h"
#include "realtime/object_info_dlg.h"
#include "page_resume_hooks.h"
#include "port_watch.h"
#include "params/ui/param_setting_dlg.h"
#include "device/radar_device.h"
#include "params/core/radar_operator_config.h"
#include "device/common/port_lock.h"
#include "device/common/serial_ports.h"
#include "firmware/core/serial_setting.h"
#include "controls/wnd_resize_tool.h"

#include <QDialog>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CLogPane;
class IPageLinkResume;
class QToolButton;
class QUrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CQMX_Halvex8K_ToolDlg : public QDialog, public IRadarDeviceListener {
    Q_OBJECT
public:
    enum : int {
        kRefreshButton = 1100,
        kPortList = 1101,
        kBaudEdit = 1102,
        kConnectButton = 1103,
        kVersionLabel = 1104,
        kParamPageButton = 1187,
        kRealtimePageButton = 1188,
        kCapturePageButton = 1189,
        kFirmwarePageButton = 1190,
        kPagePlaceholder = 1200,
    };

    CQMX_Halvex8K_ToolDlg();
    ~CQMX_Halvex8K_ToolDlg() override;

    // The window's initialisation: controls from template 1000, serial settings from the
    // settings tree, the device handle and its listener, the pages, the log file, the port
    // list and the resize tool. The window is not shown yet.
    bool Create();
    // Create when needed, then runs the window until it is closed; the destruction sequence
    // has run when this returns.
    int DoModal();
    // The window's destruction: pages write their settings, the listener is removed, the
    // module is returned to function mode when connected, the port is closed and the handle
    // freed, BaudRate is stored and the log closed. Runs once (also from the destructor).
    void DestroyWindowSequence();

    // Command handlers.
    void OnRefresh();
    void OnPortSelectionChanged();
    void OnBaudRateChanged();
    void OnConnect();
    void OnPageButton(int buttonId);
    // Function mode restored, then the port closed whatever the module answered. flag: 1 when
    // the function-mode write succeeded.
    void DisconnectDevice(int* flag);

    // Selects the listed port with this number (and runs the selection handler).
    bool SelectPortNumber(int portNumber);
    // No port selected (Connect then says so).
    void ClearPortSelection();
    // A port typed into the list or given with --port: a listed port's name, stable name or
    // path, or the path of a device the system does not enumerate (a pseudo-terminal, a
    // symlink), which is then listed and selected. False with the reason in error.
    bool SelectPortText(const QString& text, std::string* error = nullptr);
    // Where Refresh and the hot-plug poll get the ports from (tests; default: the common
    // layer's enumeration). everyTick: enumerate on every tick of the port timer (a scripted
    // enumeration changes unseen); otherwise only when the port watch saw a change.
    void SetPortEnumerator(std::function<std::vector<SerialPortEntry>()> enumerator, bool everyTick = true);
    // Hot-plug: enumerates again and updates the list when it changed, keeping the selection
    // by name (or selecting a newly plugged port when none was selected); a lost port that
    // came back is reconnected when Reconnect is on.
    void PollPorts();
    // The port timer's tick, twice a second: PollPorts when the port watch saw a change (a
    // udev event runs it too) or a typed path came or went; nothing else, so an idle window
    // does not scan the system's devices.
    void OnPortTick();
    CPortWatch& PortWatch() { return m_portWatch; }
    QTimer& PortTimer() { return m_portTimer; }
    const std::vector<SerialPortEntry>& ListedPorts() const { return m_ports; }
    // The resume hook of a page (tests; the realtime and capture pages have theirs). Set it
    // before connecting: the device library's thread reads the hooks.
    void SetPageResumeHook(int pageButtonId, IPageLinkResume* hook);
    // Waiting for a lost port to return (Reconnect on).
    bool AwaitingReconnect() const { return !m_lostKey.empty(); }

    // The link as the status panel shows it.
    enum class LinkState { Disconnected,
                           Connected,
                           Lost,
                           Reconnecting };
    LinkState Link() const { return m_linkState; }
    // The status panel's lines as plain text, one a line.
    QString StatusText() const;
    // The log pane (collapsed until its button opens it) and the data folder button.
    CLogPane* LogPane() const { return m_logPane; }
    void ShowLogPane(bool show);
    // Opens the program folder in the desktop's file manager; a failure is told.
    bool OpenDataFolder();
    // Stores the interface language (ENG or CHS) for the next start and says so.
    void ChooseLanguage(const std::string& code);
    // How a folder is opened (tests; default QDesktopServices::openUrl).
    void SetUrlOpener(std::function<bool(const QUrl&)> opener);

    // IRadarDeviceListener: may run on any thread; the work is queued to the UI thread.
    void OnRadarDeviceConnected(IRadarDevice* device, uint64_t context) override;
    void OnRadarDeviceDisconnected(IRadarDevice* device, uint64_t context) override;

    IRadarDevice* Device() const { return m_device; }
    const RadarOperatorConfig& Record() const { return m_config; }
    const SerialSetting& Serial() const { return m_serial; }
    double ScaleFactor() const { return m_scale; }
    const CLogFile& LogFile() const { return m_logFile; }
    CParamSettingDlg& ParamPage() { return m_paramPage; }
    CObjectInfoDlg& RealtimePage() { return m_realtimePage; }
    CDataProcessDlg& CapturePage() { return m_capturePage; }
    CDownloadDlg& DownloadPage() { return m_downloadPage; }
    QWidget* Item(int controlId) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Enter and Escape end nothing; only closing the window ends the dialog.
    void accept() override {}
    void reject() override {}

private:
    void ReadSerialSettings();
    void CopySerialToFirmwarePage();
    void StoreBaudRate();
    void HandleConnected();
    // running: what each page's resume hook said when the link went, by page button id.
    void HandleDisconnected(bool lost, const std::vector<std::pair<int, bool>>& running);
    void ConnectSequence();
    std::vector<SerialPortEntry> EnumeratePorts();
    // Fills list 1101 from ports and selects the one known by selectKey (-1 when absent).
    void FillPortList(std::vector<SerialPortEntry> ports, const std::string& selectKey);
    const SerialPortEntry* SelectedPort() const;
    void TellAccessOnce();
    void OnPortTextEntered();
    // The visible page's button id and its resume hook (null when it has none).
    std::pair<int, IPageLinkResume*> VisiblePageResume();
    void TryReconnect();
    void InstallShortcuts();
    void RememberTypedPath(const std::string& path);
    // Registers the remembered paths that exist now; true when one was added.
    bool RegisterRememberedPaths();
    void CreateStatusLine();
    void CreateLogPane();
    void CreateLanguageButton();
    void LayOutLeftColumn();
    void UpdateStatusLine();
    // The resize tool's layout for the present size, the log pane's room, the pages' charts.
    void ApplyLayout();
    // With the log pane open, the chart pages' charts are pressed together above it, so it
    // covers none of their axes.
    void GiveLogPaneRoom();
    void SetLinkState(LinkState state);

    // Members in the order of construction; destroyed in reverse (pages before the dialog).
    QIcon m_icon;
    CWndResizeTool m_resizeTool;
    double m_scale = 1.0;
    CParamSettingDlg m_paramPage;
    CObjectInfoDlg m_realtimePage;
    CDataProcessDlg m_capturePage;
    CDownloadDlg m_downloadPage;
    SerialSetting m_serial{-1, 115200, 8, 0, 0};
    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig m_config;
    CLogFile m_logFile;

    QComboBox* m_portList = nullptr;
    QLineEdit* m_baudEdit = nullptr;
    QPushButton* m_connectButton = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_statusLine = nullptr;
    CLogPane* m_logPane = nullptr;
    QPushButton* m_logButton = nullptr;
    QPushButton* m_folderButton = nullptr;
    QToolButton* m_languageButton = nullptr;
    std::function<bool(const QUrl&)> m_openUrl;
    QStringList m_statusLines;
    LinkState m_linkState = LinkState::Disconnected;
    QString m_moduleVersion;
    QString m_moduleSerial;
    std::function<std::vector<SerialPortEntry>()> m_enumerator;
    std::vector<SerialPortEntry> m_ports;  // what list 1101 shows, item by item
    std::vector<SerialPortEntry> m_typedPorts;  // typed paths, listed whatever the enumeration says
    std::vector<std::string> m_rememberedPaths;  // AppConfig TypedPorts: typed paths of this and earlier runs
    QTimer m_portTimer;
    bool m_pollEveryTick = false;
    CPortWatch m_portWatch;
    QTimer m_deviceEventDelay;  // udev tells the node before its by-id link exists
    std::string m_settingPortKey;  // AppConfig PortName: the port chosen last
    bool m_accessTold = false;
    int m_inSequence = 0;  // a connect sequence is running (its message boxes run event loops)
    std::atomic<bool> m_closing{false};  // our own close: a disconnection then is no lost link
    bool m_reconnectSetting = false;  // AppConfig Reconnect
    std::string m_connectedKey;  // the port of the open connection
    CPortLock m_portLock;  // held while connected: a provisioning run keeps off the port
    std::string m_lostKey;  // the lost port awaited back
    bool m_lostSeenAbsent = false;
    IPageLinkResume* m_resumePage = nullptr;  // the page that resumes after the reconnect
    bool m_resumePending = false;
    CRealtimeResumeHook m_realtimeResume{m_realtimePage};
    CCaptureResumeHook m_captureResume{m_capturePage};
    // Set up before the device exists and read from the library's thread afterwards.
    std::vector<std::pair<int, IPageLinkResume*>> m_resumeHooks{{kRealtimePageButton, &m_realtimeResume},
                                                                {kCapturePageButton, &m_captureResume}};
    bool m_created = false;
    bool m_destroyed = false;
};
