#include "object_info_dlg.h"
#include "object_info_page_helpers.h"
#include "saved_suggestion_curve.h"
#include "resources/string_ids.h"

#include <algorithm>

using namespace object_info_page;

namespace {

// Left and bottom axes of trunc(50 x s) and trunc(24 x s) pixels without insets, their fonts.
void ShowValueAndTimeAxes(CWaveWnd* w, double s, int xDecimals)
{
    w->m_axes[WAVE_AXIS_LEFT].shown = 1;
    // Fractions are cut off: at a scale of 1.25 the left axis is 62 pixels wide, not 62.5.
    w->m_axes[WAVE_AXIS_LEFT].thickness = Trunc(50 * s);
    w->m_axes[WAVE_AXIS_LEFT].insets = ChartRect{};
    w->m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w->m_axes[WAVE_AXIS_BOTTOM].thickness = Trunc(24 * s);
    w->m_axes[WAVE_AXIS_BOTTOM].insets = ChartRect{};
    // The thicknesses above are written straight into the fields, so the layout is brought up to
    // date here.
    w->UpdateLayout();
    w->SetXAxisFont(8 * s, xDecimals);
    w->SetYAxisFont(8 * s);
}

}  // namespace

void CObjectInfoDlg::SetupCharts()
{
    if (!m_created) return;
    ConfigureGateChart(m_charts[0], 0);
    ConfigureGateChart(m_charts[1], 1);
    ConfigureRangeChart(m_charts[2]);
    // A resize rebuilds the charts empty: the curve and the gates come back from the records
    // the page holds, in step with the shading.
    RefillCharts();
    PlaceFreezeButton();
    RedrawSavedSuggestion(*this);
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
    // The gate axis is a distance: its far end says so.
    w->m_axes[WAVE_AXIS_BOTTOM].coord.unit = "m";
    w->m_axes[WAVE_AXIS_TOP].coord.labelCount = w->m_axes[WAVE_AXIS_BOTTOM].coord.labelCount = 6;
    // As many value labels as the chart's height holds apart (the log pane presses the charts).
    w->m_axes[WAVE_AXIS_LEFT].coord.labelCount = w->m_axes[WAVE_AXIS_RIGHT].coord.labelCount =
        std::clamp(w->height() / std::max(1, Trunc(28 * s)), 2, 5);
    const double resolution = m_config ? m_config->RangeResolution : kNominalGateMetres;
    w->SetXRange(0, resolution * 15, -1);
    w->InitWindow();
    w->RebuildBitmaps();
    // The legend right-aligned a little inside the plot: a glyph on its edge is cut.
    ChartRect legend = w->m_plotRect;
    legend.right -= Trunc(6 * s);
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
    w->SetText(0, Text(strid::kRangeVSTime), 15 * s, 0xFFFFFFFF, 1, 0);
    m_rangeTitleArgb = 0xFFFFFFFF;
    w->SetText(1, Text(strid::kRealtimeRangeM), 8 * s, 0xFFFFFFFF, 0, 0);
    w->SetText(2, Text(strid::kRealtimeTimeSec), 8 * s, 0xFFFFFFFF, 2, 2);
    ShowValueAndTimeAxes(w, s, 0);
    // As many value labels as the chart's height holds apart (the log pane presses the charts).
    w->m_axes[WAVE_AXIS_LEFT].coord.labelCount = w->m_axes[WAVE_AXIS_RIGHT].coord.labelCount =
        std::clamp(w->height() / std::max(1, Trunc(28 * s)), 2, 5);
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
