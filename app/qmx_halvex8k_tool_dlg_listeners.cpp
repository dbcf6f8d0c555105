// The device library's reports, carried over to the UI thread.
#include "qmx_halvex8k_tool_dlg.h"

#include "device/common/dbg_output.h"
#include "main_window_helpers.h"
#include "resources/string_ids.h"

#include <QLabel>
#include <QPushButton>

using mainwnd::Text;

void CQMX_Halvex8K_ToolDlg::OnRadarDeviceConnected(IRadarDevice*, uint64_t)
{
    QMetaObject::invokeMethod(
        this, [this] { HandleConnected(); }, Qt::QueuedConnection);
}

void CQMX_Halvex8K_ToolDlg::OnRadarDeviceDisconnected(IRadarDevice*, uint64_t)
{
    // Told while we close the port ourselves, or by the library when the link went. What the
    // pages were running is taken now, before their workers notice the loss and stop.
    const bool lost = !m_closing.load();
    std::vector<std::pair<int, bool>> running;
    if (lost && m_reconnectSetting)
        for (const auto& [id, hook] : m_resumeHooks) running.emplace_back(id, hook && hook->ResumableWorkRunning());
    QMetaObject::invokeMethod(
        this, [this, lost, running] { HandleDisconnected(lost, running); }, Qt::QueuedConnection);
}

void CQMX_Halvex8K_ToolDlg::HandleConnected()
{
    if (!m_device || m_destroyed) return;
    CBaseStringA version, serial;
    QMX_Interface_RadarDevice_GetVersion(m_device, version);
    QMX_Interface_RadarDevice_GetSerialNumber(m_device, serial);
    // The library's texts are narrow strings in the local code page; the status panel shows them.
    m_connectButton->setText(Text(strid::kDisconn));
    m_moduleVersion = QString::fromLocal8Bit(version.GetString());
    m_moduleSerial = QString::fromLocal8Bit(serial.GetString());
    SetLinkState(LinkState::Connected);
}

void CQMX_Halvex8K_ToolDlg::HandleDisconnected(bool lost, const std::vector<std::pair<int, bool>>& running)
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
    m_portLock.Release();
    m_realtimePage.StopRealtime();
    m_capturePage.StopNoiseScan();
    m_connectButton->setText(Text(strid::kConnect));
    SetLinkState(!lost ? LinkState::Disconnected : awaitReturn ? LinkState::Reconnecting
                                                               : LinkState::Lost);
    if (!awaitReturn) return;
    m_lostKey = m_connectedKey;
    m_lostSeenAbsent = false;
    DbgOutputA(2, "Link to %s lost; reconnecting when it returns.\r\n", m_lostKey.c_str());
    UpdateStatusLine();  // it names the port awaited
}
