#include "object_info_dlg.h"

#include "saturate_calibration_dlg.h"
#include "sensing_generator_dlg.h"
#include "threshold_generation_flow.h"

#include "device/appdata/app_settings.h"
#include "controls/balloon_wnd.h"
#include "imaging/bitmap.h"
#include "controls/color_static.h"
#include "device/common/dbg_output.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "imaging/gdiplus_helpers.h"
#include "controls/keep_awake.h"
#include "controls/png_resources.h"
#include "controls/private_messages.h"
#include "device/radar_device.h"
#include "realtime/core/raw_capture_file.h"
#include "realtime/core/realtime_chart_math.h"
#include "realtime/core/report_stream_reader.h"
#include "controls/skin_button.h"
#include "resources/string_table.h"
#include "device/common/time_utils.h"
#include "controls/ui_font.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"
#include "charts/wave_wnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString Format(int id, auto... args) { return QString::asprintf(LoadStringUtf8(id), args...); }

int Trunc(double v) { return static_cast<int>(v); }

// A 4 x 4 square around the centre of a widget, in screen coordinates.
QRect CentreSquare(const QWidget* w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    return QRect(c.x() - 2, c.y() - 2, 4, 4);
}

void InvalidateIfIdle(CWaveWnd* w)
{
    if (w && w->IsWindowReady() && !w->HasUpdatePending()) w->Invalidate();
}

// Left and bottom axes of trunc(50 x s) and trunc(24 x s) pixels without insets, their fonts.
void ShowValueAndTimeAxes(CWaveWnd* w, double s, int xDecimals)
{
    w->m_axes[WAVE_AXIS_LEFT].shown = 1;
    w->m_axes[WAVE_AXIS_LEFT].thickness = Trunc(50 * s);
    w->m_axes[WAVE_AXIS_LEFT].insets = ChartRect{};
    w->m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w->m_axes[WAVE_AXIS_BOTTOM].thickness = Trunc(24 * s);
    w->m_axes[WAVE_AXIS_BOTTOM].insets = ChartRect{};
    w->UpdateLayout();
    w->SetXAxisFont(8 * s, xDecimals);
    w->SetYAxisFont(8 * s);
}

}  // namespace

CObjectInfoDlg::CObjectInfoDlg() : QWidget(nullptr), m_clock(&MS_GetTime) {}

CObjectInfoDlg::~CObjectInfoDlg()
{
    DestroyPage();
    // The thread must not outlive the page whatever path got here.
    m_stop.store(1);
    m_thread.StopThread();
}

void CObjectInfoDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
    if (m_saturationDlg) m_saturationDlg->SetDevice(device);
}

bool CObjectInfoDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    hide();
    const auto factory = [](const DlgControl& c, QWidget* page) -> QWidget* {
        switch (c.id) {
        case kStatusPicture:
        case kRangeText: return new CColorStatic(page);
        case kWarningButton: return new CASkinButton(page);
        case kMovingChart:
        case kMotionlessChart:
        case kRangeChart: return new CWaveWnd(page);
        default: return nullptr;
        }
    };
    if (BuildDialogFromTemplate(this, 3000, factory) < 0) return false;
    m_status = qobject_cast<CColorStatic*>(DlgItem(this, kStatusPicture));
    m_rangeText = qobject_cast<CColorStatic*>(DlgItem(this, kRangeText));
    m_warningButton = qobject_cast<CASkinButton*>(DlgItem(this, kWarningButton));
    m_startButton = qobject_cast<QPushButton*>(DlgItem(this, kStartButton));
    m_generateButton = qobject_cast<QPushButton*>(DlgItem(this, kGenerateButton));
    m_charts[0] = qobject_cast<CWaveWnd*>(DlgItem(this, kMovingChart));
    m_charts[1] = qobject_cast<CWaveWnd*>(DlgItem(this, kMotionlessChart));
    m_charts[2] = qobject_cast<CWaveWnd*>(DlgItem(this, kRangeChart));
    if (!m_status || !m_rangeText || !m_warningButton || !m_startButton || !m_generateButton || !m_charts[0] || !m_charts[1] ||
        !m_charts[2])
        return false;
    // The status picture lets clicks and hovering through to the page, as a plain static does.
    m_status->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rangeText->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(true);
    connect(m_startButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnStartPause);
    connect(m_generateButton, &QPushButton::clicked, this, &CObjectInfoDlg::OnGenerateThresholds);

    // 2. Settings, then the presence history sized from the frame rate.
    ReadObjectInfoSettings(GetAppConfigNode(), m_settings);
    m_history = PresenceHistory(PresenceHistoryCapacity(m_settings.RadarDataFPS));

    // 3. Pictures, overlay font, the two statics and the "!" button.
    for (int i = 0; i < 4; ++i) m_pictures[static_cast<size_t>(i)] = LoadPngBitmap(191 + i);
    m_textFont = InterfaceFont(PointsToPixels(8), 400);
    m_status->SetPicture(m_pictures[0].get(), Trunc(12 * m_scale));
    m_rangeText->SetPicture(nullptr, Trunc(14 * m_scale));
    m_warningButton->SetImagesFromResources(195, 196, 0xFF3C322A);

    m_created = true;
    // 4. Charts.
    SetupCharts();
    // 5. The saturation detection dialog, hidden; the page listens to the range text's painting.
    m_saturationDlg = new CSaturateCalibrationDlg(this);
    m_saturationDlg->Create(m_device);
    m_rangeText->SetDrawListener(this, 0);
    // 6. Balloon and the interference hint.
    m_balloon = std::make_unique<CBalloonWnd>();
    m_balloon->CreateTipWindow(this);
    FormatHintText();
    return true;
}

void CObjectInfoDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    StopRealtime();
    WriteObjectInfoSettings(GetAppConfigNode(), m_settings);
    if (m_balloon) m_balloon->HideTip();
    delete m_saturationDlg;
    m_saturationDlg = nullptr;
}

CWaveWnd* CObjectInfoDlg::Chart(int id) const
{
    if (id < kMovingChart || id > kRangeChart) return nullptr;
    return m_charts[id - kMovingChart];
}

void CObjectInfoDlg::FormatHintText()
{
    m_hintText = Format(10304, m_config ? static_cast<int>(m_config->PowerInterferenceFrequency) : 0);
}

void CObjectInfoDlg::ApplyRecord()
{
    m_hookCalls.emplace_back("ApplyRecord");
    if (m_config) m_applied = *m_config;
    FormatHintText();
    RefreshTargetDisplay();
    CopyThresholds();
    RestoreThresholds();
}

void CObjectInfoDlg::CopyThresholds()
{
    if (!m_config) return;
    std::copy(std::begin(m_config->TriggerGateThreshold), std::end(m_config->TriggerGateThreshold), m_trigger);
    std::copy(std::begin(m_config->HoldGateThreshold), std::end(m_config->HoldGateThreshold), m_hold);
    std::copy(std::begin(m_config->MotionlessHoldGateThreshold), std::end(m_config->MotionlessHoldGateThreshold),
              m_motionlessHold);
}

void CObjectInfoDlg::RestoreThresholds()
{
    if (!m_created) return;
    m_charts[0]->ClearWaves();
    m_charts[0]->WaveBuffer(1).Append(m_trigger, RADAR_GATE_COUNT);
    InvalidateIfIdle(m_charts[0]);
    m_charts[1]->ClearWaves();
    m_charts[1]->WaveBuffer(1).Append(m_motionlessHold, RADAR_GATE_COUNT);
    InvalidateIfIdle(m_charts[1]);
    m_charts[2]->ClearWaves();
}

// ---- stream ---------------------------------------------------------------------------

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

// ---- target display -------------------------------------------------------------------

void CObjectInfoDlg::RefreshTargetDisplay()
{
    m_hookCalls.emplace_back("RefreshTargetDisplay");
    if (!m_created) return;
    int32_t state = 0;
    int32_t range = 0;
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        state = PresenceState(static_cast<uint8_t>(m_latestState));
        range = m_latestRange;
    }
    // Message 1280 comes with every record (up to 654 a second): the statics are only
    // touched when what they show changes.
    const std::vector<ColorStaticTextLine> before = m_rangeText->TextLines();
    m_rangeText->ClearTextLines();
    QString line;
    if (state == 0) line = Format(10300, 0.0);
    else if (state == 1 || state == 2) line = Format(10300, range / 100.0);
    else return;
    // The text ends in a line break; as a line of its own it would only push the warning line
    // out of the static with the interface font's line height.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const bool warning = m_config && m_config->PowerInterferenceState == 2;
    int pictureIndex = 0;
    if (!warning) {
        m_rangeText->AddTextLines(line, Trunc(14 * m_scale), 0xFFFFFF, 400, 0);
        pictureIndex = state == 0 ? 0 : 1;
    } else {
        m_rangeText->AddTextLines(line, Trunc(12 * m_scale), 0xFFFFFF, 400, 0);
        m_rangeText->AddTextLines(Text(10303), Trunc(12 * m_scale), 0x0000FF, 700, 0);
        pictureIndex = state == 0 ? 2 : 3;
    }
    if (m_statusPictureId != 191 + pictureIndex) {
        m_statusPictureId = 191 + pictureIndex;
        m_status->SetBackgroundImage(m_pictures[static_cast<size_t>(pictureIndex)].get());
        m_status->update();
    }
    const auto& after = m_rangeText->TextLines();
    const bool same = before.size() == after.size() &&
                      std::equal(before.begin(), before.end(), after.begin(), [](const auto& a, const auto& b) {
                          return a.text == b.text && a.size == b.size && a.color == b.color && a.weight == b.weight &&
                                 a.alignment == b.alignment;
                      });
    if (!same) m_rangeText->update();
}

void CObjectInfoDlg::OnPostDraw(QPainter*, const QRect&, uint64_t context)
{
    if (context == 0 && m_warningButton && m_warningButton->isVisible() && m_config && m_config->PowerInterferenceState == 2)
        m_warningButton->update();
}

// ---- charts ---------------------------------------------------------------------------

void CObjectInfoDlg::SetupCharts()
{
    m_hookCalls.emplace_back("SetupCharts");
    if (!m_created) return;
    ConfigureGateChart(m_charts[0], 0);
    ConfigureGateChart(m_charts[1], 1);
    ConfigureRangeChart(m_charts[2]);
}

void CObjectInfoDlg::ConfigureGateChart(CWaveWnd* w, int context)
{
    const double s = m_scale;
    const bool moving = context == 0;
    const int lw = Trunc((moving ? m_settings.MotionWaveWnd_WaveLineWidth : m_settings.MotionlessWaveWnd_WaveLineWidth) * s);
    w->m_drawListener = this;
    w->m_drawContext = static_cast<uint64_t>(context);
    w->m_tooltipListener = this;
    w->m_tooltipContext = static_cast<uint64_t>(context);
    w->m_windowBackgroundPixel = 0x2A323C;
    w->SetWaveCount(2);
    w->SetWaveStyle(0, 0xFF00FF00, lw);
    w->SetWaveStyle(1, moving ? 0xFF0000FF : 0xFF00FFFF, lw);
    w->m_backgroundFill = 1;
    w->m_backgroundMode = 0;
    w->m_backgroundColorRef = moving ? m_settings.MotionWaveWnd_ActiveColor : m_settings.MotionlessWaveWnd_ActiveColor;
    w->m_gridShown = 0;
    w->m_gridLineWidth = 1;
    w->m_centreLineWidth = 3;
    w->m_gridPixelColor = 0xFF005F20;
    w->m_centreLinePixelColor = 0xFFFF0000;
    w->UseDoubleSamples();
    w->m_autoScale = moving ? m_settings.MotionWaveWnd_ValueAutoScale : m_settings.MotionlessWaveWnd_ValueAutoScale;
    if (moving) w->SetValueRange(m_settings.MotionWaveWnd_ValueDisplayMin, m_settings.MotionWaveWnd_ValueDisplayMax);
    else w->SetValueRange(m_settings.MotionlessWaveWnd_ValueDisplayMin, m_settings.MotionlessWaveWnd_ValueDisplayMax);
    w->SetSampleCount(RADAR_GATE_COUNT);
    w->SetWholeFrames(1);
    w->m_frameLabelShown = 0;
    w->ClearWaves();
    for (int i = 0; i < w->m_waveCount; ++i) w->WaveBuffer(i).SetFramesReceived(0);
    w->SetText(0, Text(moving ? 10310 : 10320), 10 * s, 0xFFFFFFFF, 1, 0);
    w->SetText(1, QStringLiteral("dB"), 8 * s, 0xFFFFFFFF, 0, 0);
    ShowValueAndTimeAxes(w, s, 1);
    w->m_axes[WAVE_AXIS_TOP].coord.labelCount = w->m_axes[WAVE_AXIS_BOTTOM].coord.labelCount = 6;
    w->m_axes[WAVE_AXIS_LEFT].coord.labelCount = w->m_axes[WAVE_AXIS_RIGHT].coord.labelCount = 5;
    const double resolution = m_config ? m_config->RangeResolution : 0.7;
    w->SetXRange(0, resolution * 15, -1);
    w->InitWindow();
    w->RebuildBitmaps();
    ChartRect legend = w->m_plotRect;
    legend.top += Trunc(20 * s);
    w->SetText(3, Text(moving ? 10313 : 10323), 8 * s, 0xFF00FF00, 2, 0, &legend);
    legend.top += Trunc(16 * s);
    w->SetText(4, Text(moving ? 10314 : 10324), 8 * s, moving ? 0xFFFF0000 : 0xFFFFFF00, 2, 0, &legend);
    w->WaveBuffer(1).Append(moving ? m_trigger : m_motionlessHold, RADAR_GATE_COUNT);
    InvalidateIfIdle(w);
}

void CObjectInfoDlg::ConfigureRangeChart(CWaveWnd* w)
{
    const double s = m_scale;
    const int lw = Trunc(m_settings.DistanceWaveWnd_WaveLineWidth * s);
    const int capacity = static_cast<int>(HistoryCapacity());
    w->m_drawListener = this;
    w->m_drawContext = 2;
    w->m_tooltipListener = this;
    w->m_tooltipContext = 2;
    w->m_windowBackgroundPixel = 0x2A323C;
    w->SetWaveCount(1);
    w->SetWaveStyle(0, 0xFF00FF00, lw);
    w->m_backgroundFill = 1;
    w->m_backgroundMode = 0;
    w->m_backgroundColorRef = m_settings.DistanceWaveWnd_InactiveColor;
    w->m_gridShown = 0;
    w->m_gridLineWidth = 1;
    w->m_centreLineWidth = 3;
    w->m_gridPixelColor = 0xFF005F20;
    w->m_centreLinePixelColor = 0xFFFF0000;
    w->UseDoubleSamples();
    w->m_autoScale = 0;
    w->m_valueRangeToAxes = 0;
    w->SetValueRange(0, 11.2);
    w->SetSampleCount(capacity);
    w->SetWholeFrames(0);
    w->m_frameLabelShown = 0;
    w->ClearWaves();
    w->WaveBuffer(0).SetFramesReceived(0);
    w->SetText(0, Text(10330), 15 * s, 0xFFFFFFFF, 1, 0);
    w->SetText(1, Text(10331), 8 * s, 0xFFFFFFFF, 0, 0);
    w->SetText(2, Text(10332), 8 * s, 0xFFFFFFFF, 2, 2);
    ShowValueAndTimeAxes(w, s, 0);
    w->m_axes[WAVE_AXIS_LEFT].coord.labelCount = w->m_axes[WAVE_AXIS_RIGHT].coord.labelCount = 5;
    w->m_axisValueMin = 0.0;
    w->m_axisValueMax = 11.2;
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
        CCoordinate& c = w->m_axes[side].coord;
        c.minimum = 0.0;
        c.maximum = 11.2;
        w->m_axes[side].dirty = 1;
    }
    CCoordinate& left = w->m_axes[WAVE_AXIS_LEFT].coord;
    left.wrapLow = 0.0;
    left.wrapHigh = 11.2;
    left.wrapPeriod = -1;
    w->SetXRange(60, 0, -1);
    for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
        CCoordinate& c = w->m_axes[side].coord;
        c.ClearLabels();
        const int ages[6] = {60, 50, 40, 30, 20, 10};
        for (int i = 0; i < 6; ++i) c.AddLabel(i, QString::asprintf("T0-%d", ages[i]).toStdString());
        c.AddLabel(6, "T0");
        c.labelCount = 7;
        w->m_axes[side].dirty = 1;
    }
    w->InitWindow();
    w->RebuildBitmaps();
    w->ClearWaves();
}

void CObjectInfoDlg::OnDrawBackground(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& rect,
                                      uint64_t context)
{
    if (context != 2 || !m_newFrame.load()) return;
    std::vector<uint8_t> history;
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        history = m_history.Snapshot();
    }
    const QColor shade = QColor::fromRgba(m_settings.DistanceWaveWnd_ActiveColor);
    for (const auto& [a, b] : PresenceShadingRuns(history.data(), history.size(), rect.left, rect.right))
        dc->fillRect(QRect(a, rect.top, b - a, rect.Height()), shade);
    m_newFrame.store(0);
}

int32_t CObjectInfoDlg::OnDrawWave(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect, int32_t,
                                   CPtrArrayCtrl* points, int32_t, uint32_t, int32_t, uint64_t context)
{
    if (context != 2 || !points) return 0;
    size_t count = 0;
    size_t capacity = 0;
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        count = m_history.Count();
        capacity = m_history.Capacity();
    }
    const int32_t trim = RangeCurveTrimX(plotRect.left, plotRect.right, count, capacity);
    CPtrArrayCtrl kept;
    kept.Reserve(points->GetCount());
    for (int i = 0; i < points->GetCount(); ++i)
        if (PointX(points->GetAt(i)) >= trim) kept.Add(points->GetAt(i));
    points->RemoveAll();
    for (int i = 0; i < kept.GetCount(); ++i) points->Add(kept.GetAt(i));
    return 0;
}

void CObjectInfoDlg::DrawInactiveOverlay(QPainter* dc, CWaveWnd* chart, const ChartRect& plot, uint32_t argb)
{
    const double detect = m_config ? m_config->DetectRangeMax : 10.5;
    const double resolution = m_config ? m_config->RangeResolution : 0.7;
    const int32_t x0 = InactiveOverlayLeft(plot.left, plot.right, detect, resolution);
    if (x0 >= plot.right) return;
    const QRect grey(x0, plot.top, plot.right - x0, plot.Height());
    dc->fillRect(grey, QColor::fromRgba(argb));
    // The legend lies under the overlay's right end: draw it again on top so it stays readable.
    dc->save();
    dc->setClipRect(grey);
    dc->setRenderHint(QPainter::TextAntialiasing, true);
    for (uint64_t id : {3u, 4u}) {
        CWaveTextItem item;
        if (!chart->GetTextItem(id, &item) || item.text.isEmpty() || item.pointSize <= 0) continue;
        const ChartRect& r = item.rect.IsEmpty() ? plot : item.rect;
        dc->setFont(item.font);
        dc->setPen(QColor::fromRgba(item.argb));
        dc->drawText(QRect(r.left, r.top, r.Width(), r.Height()), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, item.text);
    }
    dc->restore();
}

void CObjectInfoDlg::OnDrawOverlay(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect,
                                   uint64_t context)
{
    if (context == 0) {
        DrawInactiveOverlay(dc, m_charts[0], plotRect, m_settings.MotionWaveWnd_InactiveColor);
    } else if (context == 1) {
        int32_t state = 0;
        {
            std::lock_guard<std::mutex> guard(m_streamMutex);
            state = PresenceState(static_cast<uint8_t>(m_latestState));
        }
        if (state == 2) {
            dc->save();
            dc->setRenderHint(QPainter::TextAntialiasing, true);
            QFont font = m_textFont;
            font.setPointSizeF(std::max(1.0, 8.0 * m_scale));
            dc->setFont(font);
            dc->setPen(QColor::fromRgba(0xFF0080C0));
            const QRectF box(plotRect.left + 10, plotRect.top + plotRect.Height() / 6.0, 180 * m_scale, 40 * m_scale);
            dc->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, Text(10327));
            dc->restore();
        }
        DrawInactiveOverlay(dc, m_charts[1], plotRect, m_settings.MotionlessWaveWnd_InactiveColor);
    }
}

QString CObjectInfoDlg::GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t, int32_t, double value, double, double,
                                       QPoint, const ChartRect&, uint64_t context)
{
    const double resolution = m_config ? m_config->RangeResolution : 0.7;
    const double range = sampleNumber * resolution;
    if (context == 0 && waveIndex == 0) return Format(10316, range, value);
    if (context == 0 && waveIndex == 1) return Format(10317, range, value);
    if (context == 1 && waveIndex == 0) return Format(10325, range, value);
    if (context == 1 && waveIndex == 1) return Format(10326, range, value);
    if (context == 2 && waveIndex == 0) return Format(10333, RangeSampleAge(sampleNumber, HistoryCapacity()), value);
    return QString();
}

// ---- events ---------------------------------------------------------------------------

bool CObjectInfoDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1280) {
        RefreshTargetDisplay();
        return true;
    }
    return QWidget::event(e);
}

void CObjectInfoDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window that is minimised or restored does not show or hide its pages.
    if (e->spontaneous() || !m_created) return;
    RefreshTargetDisplay();
    CopyThresholds();
    RestoreThresholds();
    if (QMX_Interface_RadarDevice_IsConnected(m_device)) StartRealtime();
    else StopRealtime();
}

void CObjectInfoDlg::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (e->spontaneous() || !m_created || m_destroyed) return;
    StopRealtime();
}

QRect CObjectInfoDlg::StatusPictureRect() const { return m_status ? m_status->geometry() : QRect(); }

void CObjectInfoDlg::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier) &&
        !StatusPictureRect().contains(e->position().toPoint())) {
        m_clickTime = 0;
        m_clickCount = 0;
    }
    QWidget::mousePressEvent(e);
}

void CObjectInfoDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        const uint64_t now = m_clock ? m_clock() : MS_GetTime();
        if (StatusPictureRect().contains(e->position().toPoint())) {
            if (m_clickCount == 0 || now < m_clickTime + 500) {
                m_clickTime = now;
                if (++m_clickCount == 3) {
                    m_clickTime = 0;
                    m_clickCount = 0;
                    if (!IsRunning() && QMX_Interface_RadarDevice_IsConnected(m_device)) OnSaturationGesture();
                }
            } else {
                m_clickTime = now;
                m_clickCount = 1;
            }
        } else {
            m_clickTime = 0;
            m_clickCount = 0;
        }
    }
    QWidget::mouseReleaseEvent(e);
}

void CObjectInfoDlg::OnSaturationGesture()
{
    ++m_saturationGestures;
    if (!m_saturationDlg) return;
    m_saturationDlg->show();
    m_saturationDlg->raise();
    m_saturationDlg->activateWindow();
}

void CObjectInfoDlg::OnGenerateThresholds()
{
    ThresholdGenerationPageHooks hooks;
    hooks.stopRealtime = [this] { StopRealtime(); };
    hooks.startRealtime = [this] { StartRealtime(); };
    hooks.applyRecord = [this] { ApplyRecord(); };
    RunThresholdGeneration(this, m_device, m_config, hooks, m_generationRunner);
}

void CObjectInfoDlg::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    if (!m_config || m_config->PowerInterferenceState != 2 || p == m_lastHintPoint) return;
    if (!StatusPictureRect().contains(p)) {
        m_hover = 0;
        return;
    }
    if (!m_balloon) return;
    if (m_hover == 0) {
        m_balloon->HideTip();
        m_hover = 1;
    }
    if (m_balloon->isVisible()) return;
    m_lastHintPoint = p;
    m_balloon->ShowTip(QString(), m_hintText, 0, m_status, CentreSquare(m_status), 1, 5);
}

void CObjectInfoDlg::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    m_hover = 0;
}

void CObjectInfoDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
