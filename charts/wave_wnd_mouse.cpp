// Mouse interaction and tooltips: drag pan, wheel zoom, reset by double click, and the
// tooltip naming the sample under the cursor.
#include "wave_wnd.h"

#include "chart_math.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

namespace {

// The format takes the sample number as an int and then the value as a double, in that order.
// snprintf always ends the text with a zero within the 512 bytes, so a longer result is cut at
// 511; the bytes are then read as UTF-8.
QString FormatTooltip(const std::string& format, int32_t sampleNumber, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), sampleNumber, value);
    return QString::fromUtf8(text);
}

}  // namespace

// ---- tooltip --------------------------------------------------------------------------

void CWaveWnd::RefreshTooltip(QPoint mouse)
{
    // Both coordinates become relative to the plot's top-left corner; on a mirrored chart x is
    // counted from the right edge instead, so the lookup below works the same way for both.
    const int32_t x = m_mirror ? m_plotRect.right - mouse.x() : mouse.x() - m_plotRect.left;
    const int32_t y = mouse.y() - m_plotRect.top;
    const int32_t n = m_samplesPerScreen;
    CWaveTooltipQuery q;
    q.waves.resize(static_cast<size_t>(std::max(m_waveCount, 0)));
    // The vertically nearest wave, among those with data here when there are any.
    double best = m_clientHeight;
    // A wave with data beats one without, whatever the distances. With y = 100, wave 0 at 90
    // without data is taken first (distance 10), wave 1 at 160 with data replaces it, and wave 2
    // at 105 without data can't win the place back.
    bool bestInside = false;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (!slot.visible || !slot.tooltipEnabled) continue;
        int32_t index = 0;
        int32_t type = 0;
        double value = 0.0;
        double ry = NAN;
        bool inside = false;
        if (!slot.buffer.FindSampleAt(m_plotRect, m_displayMin, m_displayMax, m_shift, m_zoom, x, &index, &type, &value, &ry, &inside) ||
            std::isnan(ry))
            continue;
        CWaveTooltipSample& w = q.waves[static_cast<size_t>(i)];
        w.found = true;
        // Turns the buffer index into a number counted from the left edge of the panned view. With
        // n = 64 and m_shift = 10, index 12 gives 12 + 54 = 66, which wraps to 2.
        w.sampleNumber = static_cast<int32_t>(ChartPositiveMod(index + ChartPositiveMod(static_cast<int64_t>(n) - m_shift, n), n));
        w.value = value;
        w.insideData = inside;
        const double distance = std::fabs(y - ry);
        const bool better = q.waveIndex < 0 ? distance < best
                                            : (inside && !bestInside) || (inside == bestInside && distance < best);
        if (better) {  // ties keep the earlier wave
            q.waveIndex = i;
            best = distance;
            bestInside = inside;
        }
    }
    if (q.waveIndex < 0) return;
    const CWaveTooltipSample& chosen = q.waves[static_cast<size_t>(q.waveIndex)];
    q.sampleNumber = chosen.sampleNumber;
    q.value = chosen.value;
    q.insideData = chosen.insideData;
    q.shift = m_shift;
    q.samplesPerScreen = n;
    q.xMin = m_xMin;
    q.xMax = m_xMax;
    q.cursor = QPoint(x, y);
    q.plotRect = m_plotRect;
    // A registered listener replaces the waves' own formats completely, and it is asked even where
    // there is no data; without one, the chosen wave's format is used only over data.
    if (m_tooltipListener) m_tooltipText = m_tooltipListener->GetTooltipTextAt(q, m_tooltipContext);
    else m_tooltipText = q.insideData ? FormatTooltip(Wave(q.waveIndex).tooltipFormat, q.sampleNumber, q.value) : QString();
    if (m_tooltipText.isEmpty()) {  // nothing to say here (no data under the cursor)
        HideTooltip();
        return;
    }
    // Set even while the widget is hidden, so the text can be read through TooltipText without a
    // tooltip on the screen.
    m_tooltipActive = true;
    if (isVisible()) QToolTip::showText(mapToGlobal(mouse), m_tooltipText, this);
}

// QToolTip is shared by the whole application, so the tooltip is taken down only if this chart has
// one active. The text itself is kept.
void CWaveWnd::HideTooltip()
{
    if (m_tooltipActive && QToolTip::isVisible()) QToolTip::hideText();
    m_tooltipActive = false;
}

// ---- mouse ----------------------------------------------------------------------------

void CWaveWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !AnyInteraction()) return;
    m_dragLast = event->position().toPoint();
    // The drag starts with both first-move flags set, which makes mouseMoveEvent wait for a larger
    // movement before it pans, so a slightly shaky click moves nothing.
    m_dragging = 1;
    m_sampleFirstMove = 1;
    m_valueFirstMove = 1;
}

void CWaveWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !AnyInteraction()) return;
    m_dragging = 0;
    m_valueFirstMove = 0;
}

// Undoes zoom and pan together: values go back to the set range, the sample axes to m_xMin and
// m_xMax, and shift, zoom and the buffers' screen count to their unzoomed state. These must change
// together, since the painting code combines them.
void CWaveWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && AnyInteraction()) {
        m_zoom = 1.0;
        m_displayMin = m_setValueMin;
        m_displayMax = m_setValueMax;
        SetValueAxes(m_axisValueMin, m_axisValueMax);
        for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
            m_axes[side].coord.minimum = m_xMin;
            m_axes[side].coord.maximum = m_xMax;
        }
        m_shift = 0;
        for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).SetScreens(1);
        // DrawAxes skips an axis that is not dirty, so without this the old labels would stay.
        for (auto& axis : m_axes) axis.dirty = 1;
        Invalidate();
    }
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

void CWaveWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pt = event->position().toPoint();
    if (m_dragging && AnyWaveVisible()) {
        if (m_dragPansValues) {
            const int32_t dy = pt.y() - m_dragLast.y();
            // The first step needs more than 10 pixels, later ones more than 1. m_dragLast moves
            // only when a step is accepted, so slow movement adds up instead of being lost.
            const int32_t threshold = m_valueFirstMove ? 10 : 1;
            if (std::abs(dy) > threshold && m_plotRect.Height() > 0) {
                // Pixels to value units. With a range of -100 to 100, a plot 400 high and dy = 20,
                // delta is 200 / 400 * 20 = 10 and the range becomes -90 to 110.
                const double delta = (m_displayMax - m_displayMin) / m_plotRect.Height() * dy;
                m_displayMin += delta;
                m_displayMax += delta;
                SetValueAxes(m_displayMin, m_displayMax);
                m_valueFirstMove = 0;
                m_dragLast.setY(pt.y());
                Invalidate();
            }
        }
        if (m_dragPansSamples) {
            const int32_t dx = pt.x() - m_dragLast.x();
            const int32_t threshold = m_sampleFirstMove ? 10 : 1;
            if (std::abs(dx) > threshold) {
                const int32_t n = m_samplesPerScreen;
                const int32_t k = ComputeSampleDrag(dx, n, m_zoom, m_clientWidth);
                // A drag too short for a whole sample gives k = 0 and leaves m_dragLast alone, so
                // the distance counts towards the next event.
                if (k != 0) {
                    // The axis moves by the same k samples as the data. With the range 0 to 63, n
                    // = 64 and k = 8, move is 8 * 63 / 64 = 7.875.
                    const double move = k * std::fabs(m_xMax - m_xMin) / n;
                    for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
                        m_axes[side].coord.minimum -= move;
                        m_axes[side].coord.maximum -= move;
                        m_axes[side].dirty = 1;
                    }
                    // The shift wraps into 0 to n - 1, while the axis limits above do not wrap.
                    // With n = 64, a shift of 2 and k = -5 give 61. The sum is formed in 64 bits
                    // so that it can't overflow.
                    m_shift = static_cast<int32_t>(ChartPositiveMod(static_cast<int64_t>(m_shift) + n + k, n));
                    m_sampleFirstMove = 0;
                    m_dragLast.setX(pt.x());
                    Invalidate();
                }
            }
        }
        // While a drag is under way, the tooltip is not updated.
        return;
    }
    if (!AnyTooltipEnabled()) return;
    if (m_plotRect.Contains(pt.x(), pt.y())) {
        // A still cursor needs no new lookup here; paintEvent uses m_lastMouse to refresh the
        // tooltip when the data changes beneath it.
        if (pt != m_lastMouse) {
            m_lastMouse = pt;
            RefreshTooltip(pt);
        }
    } else {
        HideTooltip();
    }
}

void CWaveWnd::leaveEvent(QEvent*)
{
    if (AnyTooltipEnabled() && m_tooltipActive) HideTooltip();
}

void CWaveWnd::wheelEvent(QWheelEvent* event)
{
    if (!(m_wheelZoomsValues || m_ctrlWheelZoomsSamples)) return;
    const QPoint pt = event->position().toPoint();
    if (!m_plotRect.Contains(pt.x(), pt.y()) || !AnyWaveVisible()) return;
    // Only the vertical wheel zooms; a sideways scroll (tilt wheel, touch pad) would
    // otherwise count as a wheel-down step.
    if (event->angleDelta().y() == 0) return;
    const bool wheelUp = event->angleDelta().y() > 0;
    // Ctrl must be the only modifier and no button may be held. Ctrl with Shift therefore counts
    // as a plain wheel step and zooms the values, if that is enabled.
    const bool exactlyCtrl = event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton;
    if (m_ctrlWheelZoomsSamples && exactlyCtrl) {
        CSampleZoom zoom;
        // If no zoom step results, the view stays as it is. Otherwise zoom, shift, the buffers'
        // screen count and the axis limits are all taken from the same result, because a mix of
        // old and new would put curves and labels out of step.
        if (ComputeSampleZoom(m_samplesPerScreen, m_shift, m_zoom, m_plotRect, pt.x(), wheelUp, m_xMin, m_xMax, &zoom)) {
            m_zoom = zoom.zoom;
            for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).SetScreens(zoom.screensExtra);
            m_shift = zoom.shift;
            for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
                m_axes[side].coord.minimum = zoom.axisMin;
                m_axes[side].coord.maximum = zoom.axisMax;
                m_axes[side].dirty = 1;
            }
        }
    } else if (m_wheelZoomsValues && !exactlyCtrl) {
        ComputeValueZoom(&m_displayMin, &m_displayMax, m_plotRect, pt.y(), wheelUp);
        SetValueAxes(m_displayMin, m_displayMax);
    }
    Invalidate();
}
