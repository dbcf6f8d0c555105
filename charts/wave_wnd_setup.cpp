// Configuration of the waves, the value and sample ranges and the axis fonts.
#include "wave_wnd.h"

#include "chart_colors.h"

#include <algorithm>

// SetWaveCount and SetWaveStyle call this after changing a slot, because the stored pen is a
// snapshot: a later change of colorRef or lineWidth shows only once the pen is built again.
void CWaveWnd::MakePen(CWaveSlot& slot)
{
    QPen pen(QColor::fromRgba(ColorRefToArgb(slot.colorRef)));
    // Qt takes width 0 as a cosmetic pen, one pixel wide at any scale, so a negative width ends up
    // as the thinnest line.
    pen.setWidth(std::max(slot.lineWidth, 0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    slot.pen = pen;
}

// Walks all kMaxWaves slots, not just the first n, so that lowering the count also clears the
// slots dropped. Going from 3 to 1 rebuilds the pen of slot 0 and hides slots 1 and 2; their
// colour and width stay and come back when the count rises.
void CWaveWnd::SetWaveCount(int32_t n)
{
    m_waveCount = std::clamp(n, 0, kMaxWaves);
    for (int i = 0; i < kMaxWaves; ++i) {
        CWaveSlot& slot = m_waves[static_cast<size_t>(i)];
        if (i < m_waveCount) {
            slot.visible = 1;
            MakePen(slot);
        } else {
            slot.visible = 0;
            slot.pen.reset();
        }
    }
    Invalidate();
}

// A negative width means "colour only": the stored width is kept.
void CWaveWnd::SetWaveStyle(int32_t index, uint32_t colorRef, int32_t width)
{
    if (index < 0 || index >= m_waveCount) return;
    CWaveSlot& slot = Wave(index);
    if (width == slot.lineWidth && colorRef == slot.colorRef) return;
    if (width >= 0) slot.lineWidth = width;
    slot.colorRef = colorRef;
    MakePen(slot);
    Invalidate();
}

void CWaveWnd::UseDoubleSamples()
{
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveBuffer& buffer = WaveBuffer(i);
        buffer.SetFormat(WAVE_SAMPLE_DOUBLE, buffer.GetSamplesPerScreen());
    }
    Invalidate();
}

// Marks the axes dirty but does not call Invalidate; SetValueRange does that after it.
void CWaveWnd::SetValueAxes(double minimum, double maximum)
{
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
        m_axes[side].coord.minimum = minimum;
        m_axes[side].coord.maximum = maximum;
        m_axes[side].dirty = 1;
    }
}

void CWaveWnd::SetValueRange(double minimum, double maximum)
{
    m_setValueMin = m_displayMin = minimum;
    m_setValueMax = m_displayMax = maximum;
    if (!m_valueRangeToAxes) return;
    m_axisValueMin = minimum;
    m_axisValueMax = maximum;
    SetValueAxes(minimum, maximum);
    Invalidate();
}

// With n = 1000 the x axes run from 0 to 999 and wrap after 1000. With n of 0 or less the buffers
// still get one sample per screen and the axes collapse to 0..0.
void CWaveWnd::SetSampleCount(int32_t n)
{
    m_samplesPerScreen = std::max(n, 1);
    m_zoom = 1.0;
    m_shift = 0;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveBuffer& buffer = WaveBuffer(i);
        buffer.SetFormat(buffer.GetSampleType(), m_samplesPerScreen);
        buffer.SetScreens(1);
    }
    if (m_xRangeFollowsN) {
        const double last = n <= 0 ? 0.0 : n - 1.0;
        m_xMin = 0.0;
        m_xMax = last;
        for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
            CCoordinate& c = m_axes[side].coord;
            c.minimum = 0.0;
            c.maximum = last;
            c.wrapLow = 0.0;
            c.wrapHigh = last;
            // One more than the span, since 0..last counts both ends: the position after the last
            // sample is the first again.
            c.wrapPeriod = m_samplesPerScreen;
            m_axes[side].dirty = 1;
        }
    }
    Invalidate();
}

void CWaveWnd::SetWholeFrames(int32_t flag)
{
    for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).SetWholeFrames(flag);
    Invalidate();
}

// Takes the x axes over from SetSampleCount, which leaves them alone once m_xRangeFollowsN is 0.
void CWaveWnd::SetXRange(double minimum, double maximum, double period)
{
    m_xRangeFollowsN = 0;
    // Mirrored, 0..50 is stored as 50..0, so minimum may be the larger value from here on, in the
    // wrap limits too.
    if (m_mirror) std::swap(minimum, maximum);
    m_xMin = minimum;
    m_xMax = maximum;
    m_zoom = 1.0;
    m_shift = 0;
    for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).SetScreens(1);
    for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
        CCoordinate& c = m_axes[side].coord;
        c.minimum = minimum;
        c.maximum = maximum;
        c.wrapLow = minimum;
        c.wrapHigh = maximum;
        c.wrapPeriod = period;
        m_axes[side].dirty = 1;
    }
    Invalidate();
}

void CWaveWnd::SetXAxisFont(double pointSize, int32_t decimals)
{
    for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
        m_axes[side].coord.SetFont(pointSize, 0xFFFFFF, decimals);
        m_axes[side].dirty = 1;
    }
    Invalidate();
}

void CWaveWnd::SetYAxisFont(double pointSize)
{
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) {
        m_axes[side].coord.SetFont(pointSize, 0xFFFFFF, CCoordinate::kDecimalsForTicks);
        m_axes[side].dirty = 1;
    }
    Invalidate();
}

// Empties the sample buffers only; wave count, styles and ranges stay.
void CWaveWnd::ClearWaves()
{
    for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).Clear();
    Invalidate();
}
