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
#include "realtime/core/raw_capture_file.h"
#include "realtime/core/realtime_chart_math.h"
#include "realtime/core/report_stream_reader.h"

#include <QPushButton>

using namespace object_info_page;

void CObjectInfoDlg::OnStartPause()
{
    if (IsRunning()) StopRealtime();
    else StartRealtime();
}

void CObjectInfoDlg::StartRealtime()
{
    if (!m_created) return;
    if (!QMX_Interface_RadarDevice_IsConnected(m_device)) {
        UiServices().ShowMessage(this, Text(10103), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (IsRunning()) return;
    m_hookCalls.emplace_back("StartRealtime");
    DbgOutputA(2, "Start Realtime data show.\r\n");
    m_running.store(1);
    m_startButton->setText(Text(10004));
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_latestState = 0;
        m_latestRange = 0;
        m_history.Clear();
        m_counters = {};
        m_capturePath.clear();
    }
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
    FormatFileSizeW(EstimatedBytesPerHour(m_settings.RadarDataFPS), size);
    const QString text = Format(10121, QString::fromStdWString(size.str()).toUtf8().constData());
    m_balloon->HideTip();
    m_balloon->ShowTip(QString(), text, 0, m_startButton, CentreSquare(m_startButton), 2, -1);
}

void CObjectInfoDlg::StopRealtime()
{
    m_hookCalls.emplace_back("StopRealtime");
    m_stop.store(1);
    m_thread.StopThread();
    m_running.store(0);
    if (m_startButton) m_startButton->setText(Text(10003));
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
    KeepAwake().SetScreenSaverActive(true);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS);
    DbgOutputA(2, "Stop Realtime data show.\r\n");
}

unsigned int CObjectInfoDlg::ThreadRun(CBaseThread*, intptr_t)
{
    RawCaptureFile file;
    if (m_settings.SaveRadarData) {
        CBaseStringA program, folder;
        GetProgramPathA(0, program);
        CombinePathNameA(folder, program.GetString(), "SaveData");
        if (file.Create(folder.str())) {
            std::lock_guard<std::mutex> guard(m_streamMutex);
            m_capturePath = file.Path();
        }
    }
    ReportFrameScanner scanner;
    scanner.SetStopFlag(&m_stop);
    scanner.SetRecordSink([this, &scanner](const RealtimeRecord& r) {
        DecodeRecord(r);
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_counters = scanner.Counters();
    });
    const ReportStreamEnd end = RunReportStream(m_device, m_stop, scanner, &file);
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_counters = scanner.Counters();
    }
    if (end == ReportStreamEnd::LinkLost) DbgOutputA(2, "Realtime data: the link to the module was lost.\r\n");
    return 0;
}

void CObjectInfoDlg::DecodeRecord(const RealtimeRecord& r)
{
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_latestState = r.targetState;
        m_latestRange = r.targetRange;
        m_history.Push(r.targetState);
    }
    double db[kRealtimeGates];
    EnergiesToDb(r.moving, db);
    m_charts[0]->WaveBuffer(0).Append(db, kRealtimeGates);
    InvalidateIfIdle(m_charts[0]);
    EnergiesToDb(r.motionless, db);
    m_charts[1]->WaveBuffer(0).Append(db, kRealtimeGates);
    InvalidateIfIdle(m_charts[1]);
    CWaveWnd* range = m_charts[2];
    range->SetTextColor(StateFlag(r.targetState) ? 0xFFFFFF00u : 0xFFFFFFFFu);
    m_newFrame.store(1);
    const double metres = RangeMetres(r);
    range->WaveBuffer(0).Append(&metres, 1);
    InvalidateIfIdle(range);
    range->SetPlotDirty();
    range->Invalidate();
    m_recordsDecoded.fetch_add(1);
    PostWindowMessage(this, HX_WM_PRIVATE_1280);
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

std::vector<uint8_t> CObjectInfoDlg::HistorySnapshot() const
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    return m_history.Snapshot();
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
