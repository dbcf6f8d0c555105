// Starting and stopping the worker, its two loops (record, load) and what the page shows when
// it has ended.
#include "data_process_dlg.h"

#include "data_process_texts.h"
#include "capture/core/capture_device_stream.h"
#include "capture/core/capture_reader.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "controls/dialog_library.h"
#include "controls/digital_edit.h"
#include "controls/keep_awake.h"
#include "controls/private_messages.h"
#include "device/radar_device.h"
#include "realtime/core/module_procedure_link.h"
#include "controls/ui_seam.h"
#include "charts/wave_wnd.h"
#include "resources/string_ids.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <mutex>

using namespace capture_page;

namespace {

std::mutex& FilesLock()
{
    static std::mutex m;
    return m;
}

}  // namespace

bool CDataProcessDlg::StartNoiseScan()
{
    const bool loading = IsLoading();
    if (!loading && !(m_device && QMX_Interface_RadarDevice_IsConnected(m_device))) {
        UiServices().ShowMessage(this, Text(strid::kDeviceNotConnected), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return false;
    }
    // The series were sized by the slice duration held to the edit's limits while it was being
    // typed (emptied, 0, 999999); the edit now shows the duration that is used.
    if (m_sliceEdit && m_sliceEdit->text().trimmed() != QString::number(m_settings.sliceSeconds)) {
        const QSignalBlocker block(m_sliceEdit);
        m_sliceEdit->setText(QString::number(m_settings.sliceSeconds));
    }
    if (m_series.Capacity() <= 0) return false;
    // The device's received stream is one party's at a time: not while the saturation check
    // (or the realtime stream) holds it.
    if (!loading && !ClaimReceiveStream(m_device, ReceiveStreamUser::CaptureRecorder)) {
        UiServices().ShowMessage(this, Text(kDeviceBusyText), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return false;
    }
    DbgOutputA(2, "Start Noise scan.\r\n");
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    if (!loading) RecursiveCreateDirectoryA(m_settings.savePath.c_str());
    for (CWaveWnd* w : m_charts)
        if (w) w->WaveBuffer(0).KeepOwnCopy();  // the worker is about to rewrite the series they read
    m_capturing.store(1);
    m_failure = CaptureFailure::None;
    m_failurePath.clear();
    m_loadFailureText = 0;
    if (m_captureButton) m_captureButton->setText(Text(strid::kStopCapture));
    for (QWidget* w : std::initializer_list<QWidget*>{m_sliceEdit, m_pathEdit, m_browseButton, m_exportButton})
        if (w) w->setEnabled(false);
    if (m_captureButton) m_captureButton->setEnabled(!loading);
    if (m_loadButton) m_loadButton->setEnabled(loading);
    m_stop.store(0);
    if (m_thread.StartThread("ReadData", this, 0, 0, 4194304, 0)) ++m_runsStarted;
    else if (!loading) ReleaseReceiveStream(m_device, ReceiveStreamUser::CaptureRecorder);
    KeepAwake().SetScreenSaverActive(false);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS | HX_ES_DISPLAY_REQUIRED | HX_ES_SYSTEM_REQUIRED);
    if (loading) QMX_WaitingDlg_Show(m_waitingDlg, 0, 0, Text(kLoadingText));
    SetInfo(loading ? QString() : FormatText(kRecordingIntoText, QString::fromStdString(m_settings.savePath)));
    return true;
}

void CDataProcessDlg::StopNoiseScan()
{
    const bool wasRecording = IsCapturing() && !IsLoading();
    m_stop.store(1);
    m_thread.StopThread();
    m_capturing.store(0);
    if (wasRecording) {
        // A lost link stops the recording from the main window; the page says so, and where
        // the files are, until something else is done.
        if (!(m_device && QMX_Interface_RadarDevice_IsConnected(m_device))) {
            ShowRecordingStopped();
        } else {
            const size_t files = RecordedFiles().size();
            const QString folder = QString::fromStdString(m_settings.savePath);
            SetInfo(files == 1 ? FormatTexts(kRecordedOneText, {folder})
                               : FormatTexts(kRecordedText, {QString::number(static_cast<qlonglong>(files)), folder}),
                    folder);
        }
    }
    if (m_captureButton) m_captureButton->setText(Text(strid::kCaptureData));
    for (QWidget* w : std::initializer_list<QWidget*>{m_sliceEdit, m_pathEdit, m_browseButton, m_captureButton, m_loadButton})
        if (w) w->setEnabled(true);
    if (m_exportButton) m_exportButton->setEnabled(m_loadedOk && !m_loadPath.empty());
    KeepAwake().SetScreenSaverActive(true);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS);
    DbgOutputA(2, "Stop Noise scan.\r\n");
}

std::vector<std::string> CDataProcessDlg::RecordedFiles() const
{
    std::lock_guard<std::mutex> guard(FilesLock());
    return m_recordedFiles;
}

unsigned int CDataProcessDlg::ThreadRun(CBaseThread*, intptr_t)
{
    if (IsLoading()) LoadLoop();
    else RecordLoop();
    PostWindowMessage(this, HX_WM_PRIVATE_1282, 0, 0);
    return 0;
}

unsigned CDataProcessDlg::RecordLoop()
{
    {
        std::lock_guard<std::mutex> guard(FilesLock());
        m_recordedFiles.clear();
    }
    double trigger[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) trigger[g] = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    CCaptureRecorder recorder(m_fs ? *m_fs : DiskCaptureFileSystem(), m_settings.savePath, m_series, trigger);
    recorder.onRecord = [this] { AppendViewToCharts(); };
    recorder.onSliceOpened = [this](const std::string& path) {
        std::lock_guard<std::mutex> guard(FilesLock());
        m_recordedFiles.push_back(path);
    };
    EnterCaptureStream(m_device);
    CDeviceBlockSource source(m_device);
    m_failure = RunCaptureRecording(recorder, source, m_stop);
    m_failurePath = recorder.FailurePath();
    LeaveCaptureStream(m_device);
    ReleaseReceiveStream(m_device, ReceiveStreamUser::CaptureRecorder);
    return 0;
}

unsigned CDataProcessDlg::LoadLoop()
{
    m_series.Clear();
    double trigger[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) trigger[g] = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    CaptureRow row;
    // The series take the first C reports; the rest of the file is only counted, so the page
    // can say how much of it is shown.
    const CaptureReadResult r = ReadCaptureFile(
        m_loadPath,
        [&](const RealtimeRecord& record) {
            if (m_series.Full()) return true;
            DecodeCaptureRow(record, trigger, &row);
            m_series.Append(row);
            return true;
        },
        &m_stop);
    m_loadRecords = static_cast<int64_t>(r.counters.recordsDecoded);
    m_loadFailureText = r.notRegular ? kNotRegularText : !r.opened ? kOpenFailedText
                                                     : r.readError ? kReadFailedText
                                                                   : 0;
    m_loadedOk = m_loadFailureText == 0;
    return 0;
}

void CDataProcessDlg::OnWorkerEnded()
{
    // The worker may already have been stopped and waited for (Stop Capture, page hidden);
    // its message still comes and fills the charts with the same series.
    StopNoiseScan();
    AppendViewToCharts();
    QMX_WaitingDlg_Hide(m_waitingDlg);
    if (IsLoading()) ShowLoadSummary();
    ShowFailure();
}

void CDataProcessDlg::ShowFailure()
{
    if (m_loadFailureText) {
        const int id = m_loadFailureText;
        m_loadFailureText = 0;
        UiServices().ShowMessage(this, FormatText(id, QString::fromStdString(m_loadPath)), HX_CAPTION_ERROR, HX_MB_ICONERROR);
    }
    const CaptureFailure f = m_failure;
    m_failure = CaptureFailure::None;
    int id = 0;
    switch (f) {
    case CaptureFailure::None:
    case CaptureFailure::NoCapacity: return;
    case CaptureFailure::FolderCreate: id = kFolderFailedText; break;
    case CaptureFailure::FileCreate: id = kCreateFailedText; break;
    case CaptureFailure::FileWrite:
    case CaptureFailure::FileClose: id = kWriteFailedText; break;
    }
    UiServices().ShowMessage(this, FormatText(id, QString::fromStdString(m_failurePath)), HX_CAPTION_ERROR, HX_MB_ICONERROR);
}
