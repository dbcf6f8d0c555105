#include "data_process_dlg.h"

#include "device/appdata/app_settings.h"
#include "imaging/bitmap.h"
#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_device_stream.h"
#include "capture/core/capture_reader.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "controls/dialog_builder.h"
#include "controls/dialog_library.h"
#include "controls/digital_edit.h"
#include "controls/keep_awake.h"
#include "device/common/path_utf8.h"
#include "controls/private_messages.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"
#include "charts/wave_wnd.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kLoadFilter = "Download Files (*.dat)|*.dat|All Files (*.*)|*.*||";
constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";

enum : int {
    kExportText = 10650,
    kLoadingText = 10651,
    kOpenFailedText = 10652,
    kWriteFailedText = 10653,
    kCreateFailedText = 10654,
    kFolderFailedText = 10655,
    kNothingToExportText = 10656,
    kCsvFailedText = 10657,
    kCsvDoneText = 10658,
};

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString FormatText(int id, const QString& arg)
{
    QString t = Text(id);
    return t.replace(QStringLiteral("%s"), arg);
}

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

std::mutex& FilesLock()
{
    static std::mutex m;
    return m;
}

// Chart ids, in the order of the listener contexts.
constexpr int kChartIds[3] = {CDataProcessDlg::kMotionChart, CDataProcessDlg::kMotionlessChart, CDataProcessDlg::kDistanceChart};

}  // namespace

CDataProcessDlg::CDataProcessDlg() : QWidget(nullptr) {}

CDataProcessDlg::~CDataProcessDlg()
{
    DestroyPage();
    m_stop.store(1);
    m_thread.StopThread();
}

void CDataProcessDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
}

bool CDataProcessDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    hide();
    const int built = BuildDialogFromTemplate(this, 4000, [](const DlgControl& c, QWidget* p) -> QWidget* {
        if (c.id == kSliceEdit) return new CDigitalEdit(p);
        if (c.id == kMotionChart || c.id == kMotionlessChart || c.id == kDistanceChart) return new CWaveWnd(p);
        return nullptr;
    });
    if (built < 0) return false;
    m_messageBox = QMX_AutoDisappearMB_Create(this);
    m_waitingDlg = QMX_WaitingDlg_Create(this);

    m_sliceEdit = DlgItemAs<CDigitalEdit>(this, kSliceEdit);
    m_pathEdit = DlgItemAs<QLineEdit>(this, kSavePathEdit);
    m_gateList = DlgItemAs<QComboBox>(this, kGateList);
    m_captureButton = DlgItemAs<QPushButton>(this, kCaptureButton);
    m_loadButton = DlgItemAs<QPushButton>(this, kLoadButton);
    m_browseButton = DlgItemAs<QPushButton>(this, kBrowseButton);
    m_exportButton = DlgItemAs<QPushButton>(this, kExportButton);
    for (int i = 0; i < 3; ++i) m_charts[i] = DlgItemAs<CWaveWnd>(this, kChartIds[i]);

    if (m_sliceEdit) {
        m_sliceEdit->SetValueType(EDIT_VALUE_INT32);
        m_sliceEdit->SetMustMinValue(static_cast<double>(CAPTURE_SLICE_MIN_S), 0.0);
        m_sliceEdit->SetMustMaxValue(static_cast<double>(CAPTURE_SLICE_MAX_S), 0.0);
        connect(m_sliceEdit, &QLineEdit::textChanged, this, &CDataProcessDlg::OnSliceEdited);
    }
    if (m_captureButton) connect(m_captureButton, &QPushButton::clicked, this, &CDataProcessDlg::OnCaptureButton);
    if (m_loadButton) connect(m_loadButton, &QPushButton::clicked, this, &CDataProcessDlg::OnLoadButton);
    if (m_browseButton) connect(m_browseButton, &QPushButton::clicked, this, &CDataProcessDlg::OnBrowseButton);
    if (m_exportButton) {
        m_exportButton->setEnabled(false);
        connect(m_exportButton, &QPushButton::clicked, this, &CDataProcessDlg::OnExportButton);
    }
    for (CWaveWnd* chart : m_charts) {
        if (!chart) continue;
        chart->installEventFilter(this);
        connect(chart, &CWaveWnd::doubleClicked, this, [this] {
            SetView({0, m_series.Capacity()});
            RefreshCharts();
        });
    }

    ReadCaptureSettings(GetAppConfigNode(), &m_settings);
    {
        const QSignalBlocker block(m_sliceEdit);
        if (m_sliceEdit) m_sliceEdit->setText(QString::number(m_settings.sliceSeconds));
    }
    if (m_pathEdit) m_pathEdit->setText(QString::fromStdString(m_settings.savePath));
    m_created = true;
    SetupCharts();
    ResizeSeries();
    FillGateList();
    if (m_gateList) {
        connect(m_gateList, qOverload<int>(&QComboBox::currentIndexChanged), this, &CDataProcessDlg::OnGateChanged);
    }
    return true;
}

void CDataProcessDlg::FillGateList()
{
    if (!m_gateList) return;
    const QSignalBlocker block(m_gateList);
    m_gateList->clear();
    const double resolution = m_config ? m_config->RangeResolution : 0.7;
    for (int g = 0; g < CAPTURE_GATES; ++g) m_gateList->addItem(QString::asprintf("%.1f", g * resolution));
    m_gateList->setCurrentIndex(m_gate.load());
}

void CDataProcessDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    StopNoiseScan();
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    WriteCaptureSettings(GetAppConfigNode(), m_settings);
    QMX_AutoDisappearMB_Destroy(m_messageBox);
    QMX_WaitingDlg_Destroy(m_waitingDlg);
    m_messageBox = m_waitingDlg = nullptr;
}

// ---- series and charts ------------------------------------------------------------------

void CDataProcessDlg::ResizeSeries()
{
    m_hookCalls.emplace_back("ResizeSeries");
    if (!m_created) return;
    // The controls that change C are disabled while the worker runs; the series must never be
    // reallocated under it.
    if (!IsCapturing()) m_series.Resize(CaptureCapacity(m_settings.sliceSeconds, m_settings.fps));
    SetView({0, m_series.Capacity()});
    RefreshCharts();
}

void CDataProcessDlg::SetView(CaptureView v)
{
    m_viewStart.store(v.start);
    m_viewEnd.store(v.end);
}

void CDataProcessDlg::SetupChart(int index)
{
    CWaveWnd* w = m_charts[index];
    if (!w) return;
    const double s = m_scale;
    const CaptureChartSettings& cs = m_settings.charts[index];
    w->m_drawListener = this;
    w->m_drawContext = static_cast<uint64_t>(index);
    w->m_tooltipListener = this;
    w->m_tooltipContext = static_cast<uint64_t>(index);
    w->m_windowBackgroundPixel = 0x2A323C;
    const bool distance = index == 2;
    w->SetWaveCount(distance ? 1 : 2);
    const int lw = Trunc(static_cast<double>(cs.lineWidth) * s);
    // Colour-reference form (0xAABBGGRR): green, then red (moving) or yellow (motionless).
    w->SetWaveStyle(0, 0xFF00FF00, lw);
    if (!distance) w->SetWaveStyle(1, index == 0 ? 0xFF0000FF : 0xFF00FFFF, lw);
    w->m_backgroundFill = 1;
    w->m_backgroundMode = 0;
    w->m_backgroundColorRef = cs.activeColor;
    w->SetBackgroundImage(nullptr);
    w->m_gridShown = 0;
    w->m_gridLineWidth = 1;
    w->m_centreLineWidth = 3;
    w->m_gridPixelColor = 0xFF005F20;
    w->m_centreLinePixelColor = 0xFFFF0000;
    w->m_mirror = 1;
    w->UseDoubleSamples();
    w->SetWholeFrames(1);
    w->m_frameLabelShown = 0;
    w->ClearWaves();
    for (int i = 0; i < w->m_waveCount; ++i) w->WaveBuffer(i).SetFramesReceived(0);
    if (distance) {
        w->m_autoScale = 0;
        w->SetValueRange(0.0, 11.2);
        w->m_valueRangeToAxes = 0;
        w->m_axisValueMin = 0.0;
        w->m_axisValueMax = 11.2;
        for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
            w->m_axes[side].coord.minimum = 0.0;
            w->m_axes[side].coord.maximum = 11.2;
            w->m_axes[side].dirty = 1;
        }
    } else {
        w->m_valueRangeToAxes = 1;
        w->m_autoScale = static_cast<int32_t>(cs.autoScale);
        w->SetValueRange(static_cast<double>(cs.displayMin), static_cast<double>(cs.displayMax));
    }
    w->m_axes[WAVE_AXIS_LEFT].shown = 1;
    w->m_axes[WAVE_AXIS_LEFT].thickness = Trunc(50 * s);
    w->m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w->m_axes[WAVE_AXIS_BOTTOM].thickness = Trunc(24 * s);
    w->UpdateLayout();
    w->SetXAxisFont(Trunc(8 * s), 0);
    w->SetYAxisFont(Trunc(8 * s));
    for (auto& axis : w->m_axes) axis.coord.labelCount = 5;
    w->m_wheelZoomsValues = 1;
    w->m_dragPansValues = 1;
    w->m_ctrlWheelZoomsSamples = 0;
    w->m_dragPansSamples = 0;
    w->InitWindow();

    ChartRect legend = w->m_plotRect;
    const QString help = Text(10005);
    if (index == 0) {
        w->SetText(0, Text(10210), Trunc(10 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, QStringLiteral("dB"), Trunc(8 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(10212), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        legend.top += Trunc(20 * s);
        w->SetText(3, Text(10213), Trunc(8 * s), 0xFF00FF00, 2, 0, &legend);
        legend.top += Trunc(16 * s);
        w->SetText(4, Text(10214), Trunc(8 * s), 0xFFFF0000, 2, 0, &legend);
        w->SetText(6, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    } else if (index == 1) {
        w->SetText(0, Text(10220), Trunc(10 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, QStringLiteral("dB"), Trunc(8 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(10222), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        legend.top += Trunc(8 * s);
        w->SetText(3, Text(10223), Trunc(8 * s), 0xFF00FF00, 2, 0, &legend);
        legend.top += Trunc(20 * s);
        w->SetText(4, Text(10224), Trunc(8 * s), 0xFFFFFF00, 2, 0, &legend);
        w->SetText(5, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    } else {
        w->SetText(0, Text(10230), Trunc(15 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, Text(10231), Trunc(10 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(10232), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        w->SetText(3, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    }
}

void CDataProcessDlg::SetupCharts()
{
    m_hookCalls.emplace_back("SetupCharts");
    if (!m_created) return;
    for (int i = 0; i < 3; ++i) SetupChart(i);
}

namespace {

void AppendAndInvalidate(CWaveWnd* w, int wave, const double* samples, int32_t n)
{
    if (!w || !samples || n <= 0) return;
    w->WaveBuffer(wave).Append(samples, n);
    if (w->IsWindowReady() && !w->HasUpdatePending()) w->Invalidate();
}

// Idle, the charts read the series themselves; while a worker writes the series they copy.
void ShowOrAppend(CWaveWnd* w, const double* samples, int32_t n, bool copy)
{
    if (!w || !samples || n <= 0) return;
    if (copy) {
        AppendAndInvalidate(w, 0, samples, n);
        return;
    }
    w->WaveBuffer(0).ShowSamples(samples, n);
    if (w->IsWindowReady() && !w->HasUpdatePending()) w->Invalidate();
}

}  // namespace

void CDataProcessDlg::RefreshCharts()
{
    m_hookCalls.emplace_back("RefreshCharts");
    if (!m_created) return;
    const CaptureView v = View();
    const int32_t n = v.Count();
    if (n <= 0 || v.end > m_series.Capacity()) return;
    const double f = m_settings.fps;
    const int g = m_gate.load();
    const double trigger = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    const double hold = m_config ? m_config->MotionlessHoldGateThreshold[g] : 30.0;
    const double* sources[3] = {m_series.Moving(g), m_series.Motionless(g), m_series.Range()};
    for (int i = 0; i < 3; ++i) {
        CWaveWnd* w = m_charts[i];
        if (!w) continue;
        w->SetSampleCount(n);
        w->SetXRange(v.start / f, v.end / f, -1);
        ShowOrAppend(w, sources[i] + v.start, n, IsCapturing());
        if (i < 2) w->WaveBuffer(1).ShowConstant(i == 0 ? trigger : hold);
    }
}

void CDataProcessDlg::AppendViewToCharts()
{
    const CaptureView v = View();
    const int32_t n = v.Count();
    if (n <= 0 || v.start < 0 || v.end > m_series.Capacity()) return;
    const int g = m_gate.load();
    const double* sources[3] = {m_series.Moving(g), m_series.Motionless(g), m_series.Range()};
    for (int i = 0; i < 3; ++i) ShowOrAppend(m_charts[i], sources[i] + v.start, n, IsCapturing());
    for (CWaveWnd* w : m_charts) {
        if (!w) continue;
        w->SetPlotDirty();
        w->Invalidate();
    }
}

int32_t CDataProcessDlg::OnDrawWave(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect,
                                    int32_t waveIndex, CPtrArrayCtrl* points, int32_t, uint32_t, int32_t, uint64_t context)
{
    if (waveIndex != 0 || !points || context > 2) return 0;
    const CWaveWnd* w = m_charts[context];
    int32_t from = 0;
    int32_t to = 0;
    CaptureVisibleColumns(plotRect.left, plotRect.right, View(), m_series.Count(), w && w->m_mirror != 0, &from, &to);
    std::vector<void*> kept;
    kept.reserve(static_cast<size_t>(points->GetCount()));
    for (int k = 0; k < points->GetCount(); ++k) {
        void* p = points->GetAt(k);
        const int32_t x = PointX(p);
        if (x >= from && x <= to) kept.push_back(p);
    }
    if (static_cast<int>(kept.size()) == points->GetCount()) return 0;
    points->RemoveAll();
    points->Reserve(static_cast<int>(kept.size()));
    for (void* p : kept) points->Add(p);
    return 0;
}

QString CDataProcessDlg::GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t, int32_t, double value, double, double,
                                        QPoint, const ChartRect&, uint64_t context)
{
    int id = 0;
    if (context == 0) id = waveIndex == 0 ? 10216 : (waveIndex == 1 ? 10217 : 0);
    else if (context == 1) id = waveIndex == 0 ? 10225 : (waveIndex == 1 ? 10226 : 0);
    else if (context == 2) id = waveIndex == 0 ? 10233 : 0;
    if (!id) return QString();
    const double t = CaptureSampleTime(sampleNumber, View(), m_settings.fps);
    char text[512];
    std::snprintf(text, sizeof text, LoadStringUtf8(id), t, value);
    return QString::fromUtf8(text);
}

// ---- recording and loading ----------------------------------------------------------------

void CDataProcessDlg::OnCaptureButton()
{
    if (IsCapturing()) {
        StopNoiseScan();
        return;
    }
    m_loading.store(0);
    if (!StartNoiseScan()) return;
    CBaseStringW size;
    FormatFileSizeW(CaptureBytesPerHour(m_settings.fps), size);
    QMX_AutoDisappearMB_Show(m_messageBox, FormatText(10121, QString::fromStdWString(size.GetString())), Text(10120),
                             HX_MB_ICONINFORMATION, 0);
}

bool CDataProcessDlg::StartNoiseScan()
{
    const bool loading = IsLoading();
    if (!loading && !(m_device && QMX_Interface_RadarDevice_IsConnected(m_device))) {
        UiServices().ShowMessage(this, Text(10103), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return false;
    }
    // A slice duration outside the edit's limits (being typed, emptied) is corrected to the
    // nearest limit before it sizes the slices, so a recording never opens file after file
    // without records and a load never reads into no series.
    const int64_t slice = std::clamp(m_settings.sliceSeconds, CAPTURE_SLICE_MIN_S, CAPTURE_SLICE_MAX_S);
    if (slice != m_settings.sliceSeconds) {
        m_settings.sliceSeconds = slice;
        if (m_sliceEdit) {
            const QSignalBlocker block(m_sliceEdit);
            m_sliceEdit->setText(QString::number(slice));
        }
        ResizeSeries();
    }
    if (m_series.Capacity() <= 0) return false;
    DbgOutputA(2, "Start Noise scan.\r\n");
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    if (!loading) RecursiveCreateDirectoryA(m_settings.savePath.c_str());
    for (CWaveWnd* w : m_charts)
        if (w) w->WaveBuffer(0).KeepOwnCopy();  // the worker is about to rewrite the series they read
    m_capturing.store(1);
    m_failure = CaptureFailure::None;
    m_failurePath.clear();
    m_loadOpenFailed = false;
    if (m_captureButton) m_captureButton->setText(Text(10201));
    for (QWidget* w : std::initializer_list<QWidget*>{m_sliceEdit, m_pathEdit, m_browseButton, m_exportButton})
        if (w) w->setEnabled(false);
    if (m_captureButton) m_captureButton->setEnabled(!loading);
    if (m_loadButton) m_loadButton->setEnabled(loading);
    m_stop.store(0);
    if (m_thread.StartThread("ReadData", this, 0, 0, 4194304, 0)) ++m_runsStarted;
    KeepAwake().SetScreenSaverActive(false);
    KeepAwake().SetExecutionState(HX_ES_CONTINUOUS | HX_ES_DISPLAY_REQUIRED | HX_ES_SYSTEM_REQUIRED);
    if (loading) QMX_WaitingDlg_Show(m_waitingDlg, 0, 0, Text(kLoadingText));
    return true;
}

void CDataProcessDlg::StopNoiseScan()
{
    m_hookCalls.emplace_back("StopNoiseScan");
    m_stop.store(1);
    m_thread.StopThread();
    m_capturing.store(0);
    if (m_captureButton) m_captureButton->setText(Text(10200));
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
    return 0;
}

unsigned CDataProcessDlg::LoadLoop()
{
    m_series.Clear();
    double trigger[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) trigger[g] = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    CaptureRow row;
    const CaptureReadResult r = ReadCaptureFile(
        m_loadPath,
        [&](const RealtimeRecord& record) {
            if (m_series.Full()) return false;
            DecodeCaptureRow(record, trigger, &row);
            m_series.Append(row);
            return !m_series.Full();
        },
        &m_stop);
    m_loadOpenFailed = !r.opened;
    m_loadedOk = r.opened;
    return 0;
}

bool CDataProcessDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1282) {
        if (++m_runsEnded >= m_runsStarted) {
            m_runsEnded = m_runsStarted;
            OnWorkerEnded();
        }
        return true;
    }
    return QWidget::event(e);
}

void CDataProcessDlg::OnWorkerEnded()
{
    // The worker may already have been stopped and waited for (Stop Capture, page hidden);
    // its message still comes and fills the charts with the same series.
    StopNoiseScan();
    AppendViewToCharts();
    QMX_WaitingDlg_Hide(m_waitingDlg);
    ShowFailure();
}

void CDataProcessDlg::ShowFailure()
{
    if (m_loadOpenFailed) {
        m_loadOpenFailed = false;
        UiServices().ShowMessage(this, FormatText(kOpenFailedText, QString::fromStdString(m_loadPath)), HX_CAPTION_ERROR,
                                 HX_MB_ICONERROR);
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

void CDataProcessDlg::OnLoadButton()
{
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    if (m_loadPath.empty()) {
        CBaseStringA joined;
        CombinePathNameA(joined, m_settings.savePath.c_str(), "RadarData.dat");
        m_loadPath = joined.str();
    }
    FileDialogRequest request;
    request.owner = this;
    request.filter = QString::fromLatin1(kLoadFilter);
    request.initialName = QString::fromStdString(m_loadPath);
    request.fileMustExist = false;
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    if (!chosen) return;
    StopNoiseScan();
    m_loadPath = QDir::toNativeSeparators(*chosen).toStdString();
    m_loadedOk = false;
    m_loading.store(1);
    StartNoiseScan();
}

void CDataProcessDlg::OnBrowseButton()
{
    const QString start = m_pathEdit ? m_pathEdit->text() : QString();
    const std::optional<QString> chosen = UiServices().ChooseFolder(this, start);
    if (chosen && m_pathEdit) m_pathEdit->setText(QDir::toNativeSeparators(*chosen));
}

void CDataProcessDlg::OnExportButton()
{
    if (m_loadPath.empty() || !m_loadedOk) {
        UiServices().ShowMessage(this, Text(kNothingToExportText), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.filter = QString::fromLatin1(kCsvFilter);
    QString initial = QString::fromStdString(m_loadPath);
    if (initial.endsWith(QStringLiteral(".dat"), Qt::CaseInsensitive)) initial.chop(4);
    request.initialName = initial + QStringLiteral(".csv");
    request.defaultExt = QStringLiteral("csv");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen) return;
    const std::string out = chosen->toStdString();
    double trigger[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) trigger[g] = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    CaptureCsvExport result;
    {
        CWaitCursorScope wait;
        result = ExportCaptureCsv({m_loadPath}, out, m_settings.fps, trigger);
    }
    if (!result.ok) {
        const QString path = QString::fromStdString(result.failedPath.empty() ? out : result.failedPath);
        UiServices().ShowMessage(this, FormatText(result.inputFailed ? kOpenFailedText : kCsvFailedText, path), HX_CAPTION_ERROR,
                                 HX_MB_ICONERROR);
        return;
    }
    QString done = Text(kCsvDoneText);
    done.replace(QStringLiteral("%lld"), QString::number(static_cast<qlonglong>(result.rows)));
    done.replace(QStringLiteral("%s"), *chosen);
    UiServices().ShowMessage(this, done, HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
}

void CDataProcessDlg::OnGateChanged(int index)
{
    if (index < 0 || index >= CAPTURE_GATES) return;
    m_gate.store(index);
    ResizeSeries();
}

void CDataProcessDlg::OnSliceEdited()
{
    if (!m_sliceEdit) return;
    bool ok = false;
    const qlonglong v = m_sliceEdit->text().trimmed().toLongLong(&ok);
    m_settings.sliceSeconds = ok ? v : 0;
    ResizeSeries();
}

// ---- the time window by mouse -------------------------------------------------------------

int CDataProcessDlg::ChartIndexOf(QObject* o) const
{
    for (int i = 0; i < 3; ++i)
        if (m_charts[i] && o == m_charts[i]) return i;
    return -1;
}

bool CDataProcessDlg::eventFilter(QObject* watched, QEvent* e)
{
    const int index = ChartIndexOf(watched);
    if (index < 0) return QWidget::eventFilter(watched, e);
    CWaveWnd* w = m_charts[index];
    const ChartRect& plot = w->m_plotRect;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pt = me->position().toPoint();
        if (me->button() == Qt::LeftButton && plot.Contains(pt.x(), pt.y())) {
            m_dragChart = index;
            m_dragPoint = pt;
            m_dragStart = m_viewStart.load();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) m_dragChart = -1;
        break;
    case QEvent::MouseMove: {
        if (m_dragChart != index) break;
        const QPoint pt = static_cast<QMouseEvent*>(e)->position().toPoint();
        if (!plot.Contains(pt.x(), pt.y())) {
            m_dragChart = -1;
            break;
        }
        const int32_t d = w->m_samplesPerScreen;
        SetView(DragCaptureView(m_dragStart, d, pt.x() - m_dragPoint.x(), plot.Width(), w->m_mirror != 0, m_series.Capacity()));
        RefreshCharts();
        break;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        const QPoint pt = we->position().toPoint();
        if (we->angleDelta().y() == 0 || !plot.Contains(pt.x(), pt.y())) break;
        if (we->modifiers() != Qt::ControlModifier || we->buttons() != Qt::NoButton) break;
        CaptureView v = View();
        v.end = v.start + w->m_samplesPerScreen;
        CaptureView zoomed;
        if (ZoomCaptureView(v, pt.x() - plot.left, plot.Width(), w->m_mirror != 0, we->angleDelta().y() > 0, m_settings.fps,
                            m_series.Capacity(), &zoomed)) {
            SetView(zoomed);
            RefreshCharts();
        }
        break;
    }
    default: break;
    }
    return false;  // the chart still gets the event: its own value zoom and drag act as well
}

// ---- page events ----------------------------------------------------------------------------

void CDataProcessDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!e->spontaneous()) ResizeSeries();
}

void CDataProcessDlg::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous() && m_created && !m_destroyed) StopNoiseScan();
}

void CDataProcessDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
