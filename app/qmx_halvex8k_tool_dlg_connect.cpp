// The connect and disconnect sequences and the reconnect after a lost link.
#include "qmx_halvex8k_tool_dlg.h"

#include "device/common/dbg_output.h"
#include "main_window_helpers.h"
#include "params/core/param_transfer.h"
#include "port_access_text.h"
#include "device/radar_catalogue.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"
#include "resources/string_ids.h"

#include <QPushButton>

using mainwnd::FindByKey;
using mainwnd::Text;

namespace {

// Main-connection constants of the open call: protocol 2, stay in command mode, read version
// and serial number, 500 ms acknowledgement time-out, 150 ms settle time.
constexpr int kOpenProtocol = 2;
constexpr int kOpenEnterCmdMode = 1;
constexpr int kOpenReadVersion = 1;
constexpr int kOpenReadSerial = 1;
constexpr int kOpenAckTimeoutMs = 500;
constexpr int kOpenSettleMs = 150;

}  // namespace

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
        if (!flag) UiServices().ShowMessage(this, Text(strid::kFailedToSetFunctionMode), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (m_serial.PortNum == -1) {
        UiServices().ShowMessage(this, Text(strid::kNoDeviceDetected), HX_CAPTION_ERROR, HX_MB_ICONERROR | HX_MB_TOPMOST);
        return;
    }
    // A provisioning run holds the port's lock between its steps' opens; the window keeps off,
    // and holds the lock itself while connected. A port that has no device node to lock (the
    // in-process simulator) is opened without.
    if (const SerialPortEntry* chosen = SelectedPort(); chosen && !chosen->systemPath.empty()) {
        std::string why;
        bool busy = false;
        if (!m_portLock.TryAcquire(chosen->systemPath, &why, &busy) && busy) {
            DbgOutputA(2, "Open port %d refused: %s\r\n", m_serial.PortNum, why.c_str());
            UiServices().ShowMessage(this, Text(strid::kFailedToOpenDevice) + QStringLiteral("\r\n") + QString::fromStdString(why),
                                     HX_CAPTION_ERROR, HX_MB_ICONERROR | HX_MB_TOPMOST);
            return;
        }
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
        QString text = Text(strid::kFailedToOpenDevice);
        const SerialPortEntry* port = SelectedPort();
        if (port && port->accessDenied) text += QStringLiteral("\r\n") + PortAccessFixText(SerialAccessFixFor(*port));
        else if (!reason.IsEmpty()) text += QStringLiteral("\r\n") + QString::fromUtf8(reason.GetString());
        m_portLock.Release();
        UiServices().ShowMessage(this, text, HX_CAPTION_ERROR, HX_MB_ICONERROR | HX_MB_TOPMOST);
        return;
    }
    m_connectedKey = SelectedPort() ? SerialPortKey(*SelectedPort()) : std::string();
    // The module is still in command mode from the open; the page reads it (a failed read
    // keeps the record). Its question before the read drops values of its own comes once the
    // connect's exchange has ended, and a write it asks for is an exchange of its own.
    m_paramPage.ReadAfterConnect();
    const int transfer = QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(m_device);
    QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    if (!transfer) UiServices().ShowMessage(this, Text(strid::kFailedToSetDataTransfer), HX_CAPTION_ERROR, HX_MB_ICONERROR);
    m_paramPage.ResolveAfterConnect();
    m_realtimePage.ApplyRecord();
    m_capturePage.ResizeSeries();

    CBaseStringA version;
    QMX_Interface_RadarDevice_GetVersion(m_device, version);
    CBaseStringW newer;
    if (m_downloadPage.FindNewerLocalFirmware(version.GetString(), newer)) {
        const QString text = QString::asprintf(LoadStringUtf8(strid::kNewVersionIsAvailablePlease), WideToUtf8(newer.str()).c_str());
        UiServices().ShowMessage(this, text, HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
    }
}

void CQMX_Halvex8K_ToolDlg::DisconnectDevice(int* flag)
{
    // The user's own disconnect ends the stream and a recording first: the pages then say they
    // stopped, not that the link was lost, and the closing exchange has the port to itself.
    m_realtimePage.StopRealtime();
    m_capturePage.StopNoiseScan();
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
