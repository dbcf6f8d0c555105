// The charts' set-up table and how the time window of the series reaches them.
#include "data_process_dlg.h"

#include "data_process_texts.h"
#include "suggest_thresholds_dlg.h"
#include "imaging/bitmap.h"
#include "charts/wave_wnd.h"
#include "resources/string_ids.h"

#include <algorithm>

using namespace capture_page;

void CDataProcessDlg::ResizeSeries()
{
    if (!m_created) return;
    // The controls that change C are disabled while the worker runs; the series must never be
    // reallocated under it. The charts show the series without a copy: they let go of them
    // before the old arrays are freed.
    const int32_t capacity = CaptureCapacity(m_settings.sliceSeconds, m_settings.fps);
    if (!IsCapturing() && capacity != m_series.Capacity()) {
        for (CWaveWnd* w : m_charts)
            if (w) w->WaveBuffer(0).Clear();
        m_series.Resize(capacity);
    }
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
    // The time labels with the decimals their ticks need: a 10 s slice ticks at 2.5 s.
    w->SetXAxisFont(Trunc(8 * s), CCoordinate::kDecimalsForTicks);
    w->SetYAxisFont(Trunc(8 * s));
    // As many value labels as the plot's height holds apart (the log pane presses the charts).
    const int valueLabels = std::clamp(w->height() / std::max(1, Trunc(28 * s)), 2, 5);
    for (auto& axis : w->m_axes) axis.coord.labelCount = 5;
    w->m_axes[WAVE_AXIS_LEFT].coord.labelCount = w->m_axes[WAVE_AXIS_RIGHT].coord.labelCount = valueLabels;
    w->m_wheelZoomsValues = 1;
    w->m_dragPansValues = 1;
    w->m_ctrlWheelZoomsSamples = 0;
    w->m_dragPansSamples = 0;
    w->InitWindow();

    // The legend right-aligned a little inside the plot: a glyph on its edge is cut.
    ChartRect legend = w->m_plotRect;
    legend.right -= Trunc(6 * s);
    const QString help = m_helpDismissed ? QString() : Text(strid::kScrollCtrlZoomYX);
    if (index == 0) {
        w->SetText(0, Text(strid::kMovingInfo), Trunc(10 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, QStringLiteral("dB"), Trunc(8 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(strid::kTimeSec), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        legend.top += Trunc(20 * s);
        w->SetText(3, Text(strid::kEnergyValue), Trunc(8 * s), 0xFF00FF00, 2, 0, &legend);
        legend.top += Trunc(16 * s);
        w->SetText(4, Text(strid::kTriggerThreshold), Trunc(8 * s), 0xFFFF0000, 2, 0, &legend);
        w->SetText(6, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    } else if (index == 1) {
        w->SetText(0, Text(strid::kMotionlessInfo), Trunc(10 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, QStringLiteral("dB"), Trunc(8 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(strid::kMotionlessTimeSec), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        legend.top += Trunc(8 * s);
        w->SetText(3, Text(strid::kMotionlessEnergyValue), Trunc(8 * s), 0xFF00FF00, 2, 0, &legend);
        legend.top += Trunc(20 * s);
        w->SetText(4, Text(strid::kMotionless), Trunc(8 * s), 0xFFFFFF00, 2, 0, &legend);
        w->SetText(5, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    } else {
        w->SetText(0, Text(strid::kRangeInformation), Trunc(15 * s), 0xFFFFFFFF, 1, 0);
        w->SetText(1, Text(strid::kRangeM), Trunc(10 * s), 0xFFFFFFFF, 0, 0);
        w->SetText(2, Text(strid::kRangeTimeSec), Trunc(8 * s), 0xFFFFFFFF, 2, 2);
        w->SetText(3, help, Trunc(8 * s), 0x7FFFFFFF, 1, 2);
    }
}

void CDataProcessDlg::SetupCharts()
{
    if (!m_created) return;
    for (int i = 0; i < 3; ++i) SetupChart(i);
    RedrawSuggestedCurves(this);
}

namespace {

void AppendAndInvalidate(CWaveWnd* w, int wave, const double* samples, int32_t n)
{
    if (!w || !samples || n <= 0) return;
    w->WaveBuffer(wave).Append(samples, n);
    // A repaint that is already pending will show these samples too, so a burst of appends does
    // not queue one each.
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
    RedrawSuggestedCurves(this);
}

void CDataProcessDlg::AppendViewToCharts()
{
    const CaptureView v = View();
    const int32_t n = v.Count();
    if (n <= 0 || v.start < 0 || v.end > m_series.Capacity()) return;
    const int g = m_gate.load();
    const double* sources[3] = {m_series.Moving(g), m_series.Motionless(g), m_series.Range()};
    // Sample count, time axis and threshold lines stay as the last RefreshCharts left them.
    for (int i = 0; i < 3; ++i) ShowOrAppend(m_charts[i], sources[i] + v.start, n, IsCapturing());
    for (CWaveWnd* w : m_charts) {
        if (!w) continue;
        w->SetPlotDirty();
        w->Invalidate();
    }
}
