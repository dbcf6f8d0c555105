#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "controls/balloon_wnd.h"
#include "controls/keep_awake.h"
#include "controls/private_messages.h"
#include "controls/ui_seam.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/value_text.h"
#include "device/radar_device.h"
#include "realtime/core/module_procedure_link.h"
#include "realtime/core/raw_capture_file.h"
#include "realtime/core/realtime_chart_math.h"
#include "realtime/core/report_stream_reader.h"

#include "saturate_calibration_dlg.h"
#include "resources/string_ids.h"

#include <QPushButton>

using namespace object_info_page;

void CObjectInfoDlg::OnStartPause()
{
    // Space comes here too: a disabled Start (saturation check running) stays disabled.
    if (m_startButton && !m_startButton->isEnabled()) return;
    if (IsRunning()) StopRealtime();
    else StartRealtime();
}

void CObjectInfoDlg::StartRealtime()
{
    if (!m_created) return;
    if (!QMX_Interface_RadarDevice_IsConnected(m_device)) {
        UiServices().ShowMessage(this, Text(strid::kDeviceNotConnected), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (IsRunning()) return;
    // The saturation check switches collection on and off and empties the block queue: the
    // two never run on one device at once.
    if (!ClaimReceiveStream(m_device, ReceiveStreamUser::RealtimeStream)) {
        UiServices().ShowMessage(this, Text(strid::kTheSaturationDetectionIsRunning), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    DbgOutputA(2, "Start Realtime data show.\r\n");
    m_running.store(1);
    m_linkLost.store(0);
    m_startButton->setText(Text(strid::kPause));
    if (m_saturationDlg) m_saturationDlg->SetStreamRunning(true);
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_latestState = 0;
        m_latestRange = 0;
        m_history.Clear();
        m_counters = {};
        m_capturePath.clear();
        m_pendingRanges.clear();
        m_rangeRefill = false;
        m_newEnergies = false;
    }
    m_hasShownEnergies = false;
    m_frozen = false;
    FollowFreeze();
    m_recordsDecoded.store(0);
    RestoreThresholds();
    m_stop.store(0);
    m_thread.StartThread("ReadData", this, 0, 0, 4194304, 0);
    RefreshTargetDisplay();
    KeepAwake().SetScreenSaverActive(false);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS | HX_ES_SYSTEM_REQUIRED | HX_ES_DISPLAY_REQUIRED);
    if (m_settings.SaveRadarData) ShowStorageBalloon();
}

void CObjectInfoDlg::ShowStorageBalloon()
{
    if (!m_balloon) return;
    CBaseStringW size;
    // The estimate follows the configured frame rate, not a measured one.
    FormatFileSizeW(EstimatedBytesPerHour(m_settings.RadarDataFPS), size);
    const QString text = Format(10121, QString::fromStdWString(size.str()).toUtf8().constData());
    m_balloon->HideTip();
    m_balloon->ShowTip(QString(), text, 0, m_startButton, CentreSquare(m_startButton), 2, -1);
}

void CObjectInfoDlg::StopRealtime()
{
    const bool wasRunning = IsRunning();
    m_stop.store(1);
    m_thread.StopThread();
    m_running.store(0);
    if (wasRunning && m_device && !QMX_Interface_RadarDevice_IsConnected(m_device)) m_linkLost.store(1);
    ReleaseReceiveStream(m_device, ReceiveStreamUser::RealtimeStream);
    if (m_saturationDlg) m_saturationDlg->SetStreamRunning(false);
    m_frozen = false;
    FollowFreeze();
    if (m_startButton) m_startButton->setText(Text(strid::kStart));
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_latestState = 0;
        m_latestRange = 0;
    }
    RefreshTargetDisplay();
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_history.Clear();
    }
    // The shading follows the emptied history, as the curve does.
    if (m_charts[2] && m_charts[2]->IsWindowReady()) {
        m_charts[2]->SetPlotDirty();
        m_charts[2]->Invalidate();
    }
    KeepAwake().SetScreenSaverActive(true);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS);
    DbgOutputA(2, "Stop Realtime data show.\r\n");
}

// Body of the "ReadData" worker. It leaves the widgets alone and reports through guarded members,
// atomics and posted messages.
unsigned int CObjectInfoDlg::ThreadRun(CBaseThread*, intptr_t)
{
    RawCaptureFile file;
    if (m_settings.SaveRadarData) {
        CBaseStringA program, folder;
        GetProgramPathA(0, program);
        CombinePathNameA(folder, program.GetString(), "SaveData");
        // If the file cannot be created, m_capturePath stays empty and the stream is still read
        // and shown.
        if (file.Create(folder.str())) {
            std::lock_guard<std::mutex> guard(m_streamMutex);
            m_capturePath = file.Path();
        }
    }
    ReportFrameScanner scanner;
    scanner.SetStopFlag(&m_stop);
    scanner.SetRecordSink([this, &scanner](const RealtimeRecord& r) {
        // DecodeRecord locks and releases m_streamMutex itself, so the lock for the counters is
        // taken only after it has returned.
        DecodeRecord(r);
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_counters = scanner.Counters();
    });
    const ReportStreamEnd end = RunReportStream(m_device, m_stop, scanner, &file);
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        // The sink copies the counters only when a record arrives; this last copy takes in
        // whatever was counted after the final record.
        m_counters = scanner.Counters();
    }
    if (end == ReportStreamEnd::LinkLost) {
        DbgOutputA(2, "Realtime data: the link to the module was lost.\r\n");
        // Stored before the message is posted, so the window finds the flag set when it handles
        // the update.
        m_linkLost.store(1);
        if (!m_updatePosted.exchange(1)) PostWindowMessage(this, HX_WM_PRIVATE_1280);
    }
    return 0;
}

// Runs on the worker, called from the scanner's record sink. State, range, history and energies
// change under one lock, so a reader holding it never sees half a record.
void CObjectInfoDlg::DecodeRecord(const RealtimeRecord& r)
{
    // Computed before the lock is taken, to keep the locked part short.
    const double metres = RangeMetres(r);
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_latestState = r.targetState;
        m_latestRange = r.targetRange;
        m_history.Push(r.targetState, metres);
        EnergiesToDb(r.moving, m_latestMovingDb);
        EnergiesToDb(r.motionless, m_latestMotionlessDb);
        m_newEnergies = true;
        // More than a chart's width waiting: the next update draws the curve from the history.
        if (m_pendingRanges.size() < m_history.Capacity()) m_pendingRanges.push_back(metres);
        else m_rangeRefill = true;
    }
    // Counted outside the lock because it is atomic. With a message already pending, the exchange
    // below returns 1 and this record is shown by that pending update.
    m_recordsDecoded.fetch_add(1);
    // One message while none is pending, however fast the records come.
    if (!m_updatePosted.exchange(1)) PostWindowMessage(this, HX_WM_PRIVATE_1280);
}

size_t CObjectInfoDlg::HistoryCapacity() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_history.Capacity();
}

size_t CObjectInfoDlg::HistoryCount() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_history.Count();
}

std::vector<double> CObjectInfoDlg::HistoryRanges() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_history.Ranges();
}

ReportScanCounters CObjectInfoDlg::StreamCounters() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_counters;
}

std::string CObjectInfoDlg::CaptureFilePath() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_capturePath;
}
