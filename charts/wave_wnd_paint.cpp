// Painting: plot background (fill or picture, grid, listener, text items), waves, markers,
// frame label, overlay and axes, composed in the window back buffer.
#include "wave_wnd.h"

#include "imaging/bitmap.h"
#include "chart_colors.h"
#include "chart_math.h"
#include "chart_polyline.h"
#include "chart_text.h"
#include "imaging/gdiplus_helpers.h"
#include "pixel_buffer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Cardinal spline through the points (tension 0.5) as cubic Bezier segments.
QPainterPath CardinalSpline(const std::vector<QPointF>& pts)
{
    // The curve passes through every point. At either end the missing neighbour is replaced by the
    // end point itself. For (0,0), (6,6), (12,0) the first segment has the control points (1,1)
    // and (4,6). A single point gives a path with no segment.
    QPainterPath path;
    if (pts.empty()) return path;
    path.moveTo(pts[0]);
    const double k = 0.5 / 3.0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const QPointF& p0 = pts[i == 0 ? 0 : i - 1];
        const QPointF& p1 = pts[i];
        const QPointF& p2 = pts[i + 1];
        const QPointF& p3 = pts[i + 2 < pts.size() ? i + 2 : i + 1];
        path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
    }
    return path;
}

}  // namespace

// Brings the back buffer up to date for the exposed rectangle, then copies the exposed region to
// the screen. Source sizes are differences of rounded edges, so neighbouring rectangles meet
// exactly: at ratio 1.5, x = 1 with width 1 covers device columns 2 to 3, one column, where
// rounding the width alone would give two.
void CWaveWnd::paintEvent(QPaintEvent* event)
{
    // Cleared before drawing, so that a request made during this paint, such as the one after
    // auto-scaling in DrawWaves, is not mistaken for one already served.
    m_updatePending.store(false);
    if (m_windowReady.load() && std::max(1.0, devicePixelRatioF()) != m_dpr) RebuildBitmaps();  // moved to another screen
    const QRect exposed = event->rect() & rect();
    QPainter screen(this);
    // Until the back buffers exist, the window shows just its background colour.
    if (m_windowImage.isNull()) {
        screen.fillRect(rect(), QColor::fromRgb(OpaquePixel(m_windowBackgroundPixel)));
        return;
    }
    ComposeRegion(exposed);
    // Only what was exposed goes to the screen: a repaint of the curves leaves the axes alone.
    for (const QRect& r : event->region())
        screen.drawImage(r.topLeft(), m_windowImage,
                         QRect(DevicePixels(r.x()), DevicePixels(r.y()), DevicePixels(r.x() + r.width()) - DevicePixels(r.x()),
                               DevicePixels(r.y() + r.height()) - DevicePixels(r.y())));
    screen.end();
    // New samples may have moved under a cursor that stands still, so a visible tooltip is worked
    // out again from the last mouse position.
    if (AnyTooltipEnabled() && m_tooltipActive && QToolTip::isVisible()) RefreshTooltip(m_lastMouse);
}

void CWaveWnd::ComposeWindowImage() { ComposeRegion(QRect(0, 0, m_clientWidth, m_clientHeight)); }

// The order matters: the plot bitmap must be ready before DrawWaves copies it, and the axes come
// last. m_composeRect hands the exposed area to both drawing steps.
void CWaveWnd::ComposeRegion(const QRect& exposed)
{
    if (m_windowImage.isNull()) return;
    m_composeRect = exposed;
    // The flag is taken and cleared in one atomic step before the rebuild. If a reader thread sets
    // it again while the rebuild runs, the next paint rebuilds once more.
    if (m_plotDirty.exchange(0)) RebuildPlotBackground();
    DrawWaves();
    DrawAxes();
}

void CWaveWnd::RebuildPlotBackground()
{
    if (m_plotImage.isNull()) return;
    const int32_t pw = m_plotImage.width();
    const int32_t ph = m_plotImage.height();
    const int32_t stride = static_cast<int32_t>(m_plotImage.bytesPerLine());
    auto* pixels = reinterpret_cast<uint32_t*>(m_plotImage.bits());
    // With the fill off, the earlier pixels stay and grid, listener and text are drawn over them.
    if (m_backgroundFill) {
        const HxRect whole{0, 0, pw, ph};
        // The picture is used only if its resized copy has exactly the plot's device size and the
        // copy succeeds; in every other case the plain colour fills the plot.
        if (m_backgroundMode == 1 && m_backgroundResized && m_backgroundResized->GetWidth() == pw &&
            m_backgroundResized->GetHeight() == ph &&
            Gdiplus_GetBitmapBuffer(m_backgroundResized.get(), &whole, Gdiplus::PixelFormat32bppARGB, pixels, stride)) {
            // The plot bitmap has no alpha channel; its pixels must stay opaque.
            for (int32_t y = 0; y < ph; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(m_plotImage.scanLine(y));
                for (int32_t x = 0; x < pw; ++x) row[x] = OpaquePixel(row[x]);
            }
        } else {
            DrawColorOnBuffer(pixels, pw, ph, stride, OpaquePixel(ColorRefToPixel(m_backgroundColorRef)));
        }
    }
    if (m_gridShown) {
        CWaveGridStyle style;
        // Cell sizes stay fractional so that rounding errors don't add up across the grid, while
        // line widths become whole device pixels: at ratio 1.5 a width of 1 becomes 2.
        style.cellWidth = m_gridCellWidth * m_dpr;
        style.cellHeight = m_gridCellHeight * m_dpr;
        style.lineWidth = DevicePixels(m_gridLineWidth);
        style.linePixel = m_gridPixelColor;
        style.centreWidth = DevicePixels(m_centreLineWidth);
        style.centrePixel = m_centreLinePixelColor;
        DrawWaveGrid(pixels, pw, ph, stride, style);
    }
    QPainter painter(&m_plotImage);
    // The listener gets the bitmap's width, height and stride in device terms, but the rectangle
    // in logical pixels starting at (0, 0). The text items use the same painter afterwards, so any
    // painter state the listener leaves behind carries over to them.
    if (m_drawListener)
        m_drawListener->OnDrawBackground(&painter, &m_plotImage, reinterpret_cast<uint32_t*>(m_plotImage.bits()), pw, ph, stride,
                                         ChartRect{0, 0, m_plotRect.Width(), m_plotRect.Height()}, m_drawContext);
    DrawTextItems(painter);
}

// Works in passes: all point lists are built and fitted first, then the background is copied, then
// markers, curves, frame label and overlay are drawn on top of one another. Auto-scaling needs the
// extremes of all the visible waves, so it can't be done in the drawing loop.
void CWaveWnd::DrawWaves()
{
    const ChartRect plot = m_plotRect;
    // Starting from zero keeps zero inside the extremes: a wave running from 5 to 20 gives lo = 0
    // and hi = 20.
    double hi = 0.0;
    double lo = 0.0;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (!slot.visible) continue;
        slot.points.RemoveAll();
        double wmin = 0.0;
        double wmax = 0.0;
        const bool fit = m_autoScale != 0;
        if (slot.buffer.BuildPolyline(plot, m_displayMin, m_displayMax, m_shift, m_zoom, slot.points, fit ? &wmin : nullptr,
                                      fit ? &wmax : nullptr) &&
            fit) {
            hi = std::max(hi, wmax);
            lo = std::min(lo, wmin);
        }
    }
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (slot.visible) FitWavePoints(slot.points, plot, slot.lineWidth, m_pointDensity, m_mirror);
    }
    if (m_autoScale && FitAutoScale(hi, lo, &m_displayMin, &m_displayMax)) {
        SetValueAxes(m_displayMin, m_displayMax);
        Invalidate();  // the new range is used from the next paint on
    }

    const int32_t stride = static_cast<int32_t>(m_windowImage.bytesPerLine());
    auto* windowPixels = reinterpret_cast<uint32_t*>(m_windowImage.bits());
    const QRect plotArea(plot.left, plot.top, plot.Width(), plot.Height());
    // Only the part of the plot inside the composed area gets a new background and new curves.
    const QRect shown = plotArea & m_composeRect;
    if (!m_plotImage.isNull() && !shown.isEmpty()) {
        // The plot background under the exposed part only.
        const int32_t x0 = DevicePixels(shown.left()) - DevicePixels(plot.left);
        const int32_t y0 = DevicePixels(shown.top()) - DevicePixels(plot.top);
        const int32_t x1 = std::min(DevicePixels(shown.left() + shown.width()) - DevicePixels(plot.left), m_plotImage.width());
        const int32_t y1 = std::min(DevicePixels(shown.top() + shown.height()) - DevicePixels(plot.top), m_plotImage.height());
        const int32_t dx = DevicePixels(plot.left);
        const int32_t dy = DevicePixels(plot.top);
        const auto* src = m_plotImage.constBits();
        const qsizetype srcStride = m_plotImage.bytesPerLine();
        for (int32_t y = std::max(y0, 0); y < y1 && dy + y < m_windowImage.height(); ++y) {
            // The count is cut at the window's right edge as well as the plot's, so memcpy stays
            // within the row; nothing is copied when no columns remain.
            const int32_t count = std::min(x1, m_windowImage.width() - dx) - x0;
            if (count > 0)
                std::memcpy(windowPixels + static_cast<size_t>(dy + y) * (static_cast<size_t>(stride) / 4) + dx + x0,
                            src + y * srcStride + static_cast<qsizetype>(x0) * 4, static_cast<size_t>(count) * 4);
        }
    }
    // Markers go over the background but under the curves.
    if (m_markersShown) DrawMarkers();

    QPainter painter(&m_windowImage);
    // Outside the composed area the pixels are from an earlier paint and have no new background,
    // so drawing there would pile up. The clip also covers the listener's painter calls, but not
    // what it writes through windowPixels.
    painter.setClipRect(m_composeRect);
    int64_t frames = 0;
    std::vector<QPointF> pts;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (!slot.visible) continue;
        int32_t drawn = 0;
        if (m_drawListener)
            drawn = m_drawListener->OnDrawWave(&painter, &m_windowImage, windowPixels, m_clientWidth, m_clientHeight, stride, plot, i,
                                               &slot.points, slot.lineWidth, slot.colorRef, m_smooth, m_drawContext);
        // The count is read after the listener call because the listener may have changed the
        // points. A slot without a pen draws no curve.
        if (!drawn && slot.points.GetCount() > 0 && slot.pen) {
            pts.clear();
            pts.reserve(static_cast<size_t>(slot.points.GetCount()));
            for (int k = 0; k < slot.points.GetCount(); ++k) {
                const void* p = slot.points.GetAt(k);
                pts.emplace_back(PointX(p), PointY(p));
            }
            const QRect clip = shown;
            // The column fill is tried only for unsmoothed curves whose samples share columns; if
            // it declines, the general drawing below takes over. On success the loop continues
            // early, so the frame count has to be updated here too.
            if (!m_smooth && slot.buffer.SharesColumns(plot.Width(), m_shift, m_zoom) &&
                ChartFillColumnPolyline(m_windowImage, painter, pts, *slot.pen, clip)) {
                frames = std::max(frames, slot.buffer.GetFramesReceived());
                continue;
            }
            // Clip, pen and render hint are restored afterwards, otherwise they would carry over
            // to the next wave, the label and the overlay.
            painter.save();
            painter.setClipRect(clip, Qt::IntersectClip);
            painter.setPen(*slot.pen);
            painter.setBrush(Qt::NoBrush);
            if (m_smooth) {
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.drawPath(CardinalSpline(pts));
            } else {
                painter.setRenderHint(QPainter::Antialiasing, false);
                ChartDrawPolyline(painter, pts, *slot.pen);
            }
            painter.restore();
        }
        // The label shows the highest count among the visible waves: 12, 30 and 7 give 30. Waves
        // drawn by the listener count as well.
        frames = std::max(frames, slot.buffer.GetFramesReceived());
    }
    if (m_frameLabelShown) {
        painter.setFont(ChartFont(m_frameLabelFont));
        painter.setPen(ColorRefToQColor(m_frameLabelColorRef));
        ChartDrawText(&painter, plot, m_frameLabelPrefix + QString::number(static_cast<qlonglong>(frames)), m_frameLabelFormat);
    }
    if (m_drawListener)
        m_drawListener->OnDrawOverlay(&painter, &m_windowImage, windowPixels, m_clientWidth, m_clientHeight, stride, plot,
                                      m_drawContext);
}

void CWaveWnd::DrawMarkers()
{
    const int32_t pw = m_plotRect.Width();
    const int32_t ph = m_plotRect.Height();
    if (pw <= 0 || ph <= 0 || m_samplesPerScreen <= 0) return;
    const uint32_t color = OpaquePixel(m_markerPixelColor);
    for (const int32_t k : m_markers) {
        const double x = static_cast<double>(pw) / m_samplesPerScreen * k;
        double bestY = DBL_MAX;
        bool found = false;
        for (int i = 0; i < m_waveCount; ++i) {
            CWaveSlot& slot = Wave(i);
            if (!slot.visible) continue;
            int32_t index = 0;
            int32_t type = 0;
            double value = 0.0;
            double y = NAN;
            if (!slot.buffer.FindSampleAt(m_plotRect, m_displayMin, m_displayMax, m_shift, m_zoom, ChartTruncInt(x), &index, &type,
                                          &value, &y))
                continue;
            if (y < ph && y < bestY) {
                bestY = y;
                found = true;
            }
        }
        if (!found) continue;
        const int32_t half = m_markerWidth / 2;
        const int32_t c0 = ChartClamp(ChartTruncInt(x - half), 0, pw - 1);
        const int32_t c1 = ChartClamp(m_markerWidth + c0, 0, pw - 1);
        const int32_t top = std::max(m_plotRect.top + ChartTruncInt(bestY), m_plotRect.top);
        const int32_t d = DevicePixels(1);
        for (int32_t row = DevicePixels(top); row < DevicePixels(m_plotRect.bottom) && row < m_windowImage.height(); ++row) {
            auto* line = reinterpret_cast<uint32_t*>(m_windowImage.scanLine(row));
            for (int32_t c = DevicePixels(m_plotRect.left + c0); c < DevicePixels(m_plotRect.left + c1) + d && c < m_windowImage.width(); ++c)
                line[c] = color;
        }
    }
}

void CWaveWnd::DrawAxes()
{
    QPainter painter(&m_windowImage);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (auto& axis : m_axes) {
        if (!axis.dirty) continue;
        const ChartRect& a = axis.area;
        if (a.IsEmpty()) {  // a hidden axis: its labels have no room, nothing to draw
            axis.dirty = 0;
            continue;
        }
        const QRect area(a.left, a.top, a.Width(), a.Height());
        painter.fillRect(area, QColor::fromRgb(OpaquePixel(m_windowBackgroundPixel)));
        painter.setFont(ChartFont(axis.coord.font));
        painter.setPen(ColorRefToQColor(axis.coord.textColorRef));
        axis.coord.Draw(&painter);
        axis.dirty = 0;
        if (!m_composeRect.contains(area)) update(area);  // not on the screen yet
    }
}
