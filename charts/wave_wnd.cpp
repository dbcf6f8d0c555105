#include "wave_wnd.h"

#include "imaging/bitmap.h"
#include "chart_colors.h"
#include "chart_math.h"
#include "chart_polyline.h"
#include "chart_text.h"
#include "imaging/gdiplus_helpers.h"
#include "imaging/graphics.h"
#include "pixel_buffer.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

// The interface face, 黑体.
constexpr wchar_t kInterfaceFace[] = L"\u9ED1\u4F53";

QString FormatTooltip(const std::string& format, int32_t sampleNumber, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), sampleNumber, value);
    return QString::fromUtf8(text);
}

int TextAlignFlags(int32_t alignment, int32_t lineAlignment)
{
    int flags = Qt::TextWordWrap;
    flags |= alignment == 1 ? Qt::AlignHCenter : (alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
    flags |= lineAlignment == 1 ? Qt::AlignVCenter : (lineAlignment == 2 ? Qt::AlignBottom : Qt::AlignTop);
    return flags;
}

// Cardinal spline through the points (tension 0.5) as cubic Bezier segments.
QPainterPath CardinalSpline(const std::vector<QPointF>& pts)
{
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

CWaveWnd::CWaveWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel comes from the back buffer
    setMouseTracking(true);
    ChartInstallFaceFallback();
    for (int i = 0; i < kMaxWaves; ++i) {
        CWaveSlot& slot = m_waves[static_cast<size_t>(i)];
        slot.colorRef = DefaultWaveColorRef(i);
        char format[64];
        std::snprintf(format, sizeof format, "Wave:%d, Sample:%%d, Value:%%.1f", i);
        slot.tooltipFormat = format;
    }
    struct AxisDefault {
        int32_t thickness;
        int32_t vertical;
        int32_t alignment;
        int32_t labels;
        double minimum;
        double maximum;
        double wrapLow;
        double wrapHigh;
        double wrapPeriod;
    };
    const AxisDefault defaults[4] = {
        {40, 1, 2, 5, -32767.0, 32767.0, 0.0, 0.0, -1.0},
        {40, 1, 0, 5, -32767.0, 32767.0, 0.0, 0.0, -1.0},
        {20, 0, 2, 22, 0.0, 63.0, 0.0, 63.0, 63.0},
        {20, 0, 0, 22, 0.0, 63.0, 0.0, 63.0, 63.0},
    };
    for (int i = 0; i < 4; ++i) {
        const AxisDefault& d = defaults[i];
        CWaveAxis& axis = m_axes[i];
        axis.thickness = d.thickness;
        axis.coord.vertical = d.vertical;
        axis.coord.alignment = d.alignment;
        axis.coord.labelCount = d.labels;
        axis.coord.minimum = d.minimum;
        axis.coord.maximum = d.maximum;
        axis.coord.wrapLow = d.wrapLow;
        axis.coord.wrapHigh = d.wrapHigh;
        axis.coord.wrapPeriod = d.wrapPeriod;
    }
    m_frameLabelFont.pointTenths = 90;
    SetWaveCount(1);
}

CWaveWnd::~CWaveWnd()
{
    m_windowReady.store(false);
    HideTooltip();
    CAutoBaseLock guard(m_textLock);
    m_textItems.clear();
}

void CWaveWnd::Invalidate()
{
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // Reader threads post the repaint; a chart destroyed meanwhile drops the queued call.
    if (m_updatePending.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

void CWaveWnd::InitWindow()
{
    m_clientWidth = width();
    m_clientHeight = height();
    RebuildBitmaps();
    m_windowReady.store(true);
}

void CWaveWnd::RebuildBitmaps()
{
    m_windowImage = QImage();
    m_plotImage = QImage();
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;
    // Back buffers at the screen's device pixel ratio: geometry stays in logical pixels and
    // painters scale, so a 200 % display gets crisp lines and text instead of an upscaled copy.
    m_dpr = std::max(1.0, devicePixelRatioF());
    m_windowImage = QImage(DevicePixels(m_clientWidth), DevicePixels(m_clientHeight), QImage::Format_RGB32);
    if (m_windowImage.isNull()) return;
    m_windowImage.setDevicePixelRatio(m_dpr);
    DrawColorOnBuffer(reinterpret_cast<uint32_t*>(m_windowImage.bits()), m_windowImage.width(), m_windowImage.height(),
                      static_cast<int32_t>(m_windowImage.bytesPerLine()), OpaquePixel(m_windowBackgroundPixel));
    UpdateLayout();
    m_plotDirty.store(1);
    for (auto& axis : m_axes) axis.dirty = 1;
}

void CWaveWnd::UpdateLayout()
{
    m_plotRect = LayoutWaveAxes(m_axes, m_clientWidth, m_clientHeight);
    const int32_t pw = m_plotRect.Width();
    const int32_t ph = m_plotRect.Height();
    if (m_gridShown) ComputeGridCells(pw, ph, m_gridRows, &m_gridCellWidth, &m_gridCellHeight);
    m_plotImage = pw > 0 && ph > 0 ? QImage(DevicePixels(pw), DevicePixels(ph), QImage::Format_RGB32) : QImage();
    if (!m_plotImage.isNull()) {
        m_plotImage.setDevicePixelRatio(m_dpr);
        m_plotImage.fill(Qt::black);
    }
    // A fresh plot bitmap holds no background yet: rebuild it at the next paint, or a layout
    // change after start-up would leave the plot black until something else marks it.
    m_plotDirty.store(1);
    ResizeBackground();
}

void CWaveWnd::ResizeBackground()
{
    m_backgroundResized.reset();
    if (m_backgroundImage)
        m_backgroundResized.reset(
            Gdiplus_ResizeBitmap(m_backgroundImage.get(), DevicePixels(m_plotRect.Width()), DevicePixels(m_plotRect.Height()), 0, 0));
}

void CWaveWnd::SetBackgroundImage(std::unique_ptr<Gdiplus::Bitmap> image)
{
    m_backgroundImage = std::move(image);
    ResizeBackground();
    m_plotDirty.store(1);
    Invalidate();
}

void CWaveWnd::MakePen(CWaveSlot& slot)
{
    QPen pen(QColor::fromRgba(ColorRefToArgb(slot.colorRef)));
    pen.setWidth(std::max(slot.lineWidth, 0));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    slot.pen = pen;
}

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

void CWaveWnd::SetXRange(double minimum, double maximum, double period)
{
    m_xRangeFollowsN = 0;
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
        m_axes[side].coord.SetFont(pointSize, 0xFFFFFF, 0);
        m_axes[side].dirty = 1;
    }
    Invalidate();
}

void CWaveWnd::ClearWaves()
{
    for (int i = 0; i < m_waveCount; ++i) WaveBuffer(i).Clear();
    Invalidate();
}

void CWaveWnd::SetText(uint64_t id, const QString& text, double fontSize, uint32_t argb, int32_t alignment, int32_t lineAlignment,
                       const ChartRect* rect)
{
    {
        CAutoBaseLock guard(m_textLock);
        CWaveTextItem* item = nullptr;
        for (auto& existing : m_textItems)
            if (existing->id == id) item = existing.get();
        if (!item) {
            m_textItems.push_back(std::make_unique<CWaveTextItem>());
            item = m_textItems.back().get();
        }
        item->id = id;
        item->text = text;
        item->text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        item->rect = rect ? *rect : ChartRect{};
        item->alignment = alignment;
        item->lineAlignment = lineAlignment;
        item->argb = argb;
        double size = fontSize;
        if (size < 0) {
            // Measured on a bitmap surface: the items are drawn into the plot bitmap, so both
            // see the same resolution.
            Gdiplus::Bitmap probe(1, 1, Gdiplus::PixelFormat32bppARGB);
            Gdiplus::Graphics graphics(&probe);
            Gdiplus::StringFormat format;
            format.SetAlignment(static_cast<Gdiplus::StringAlignment>(std::clamp(alignment, 0, 2)));
            format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(std::clamp(lineAlignment, 0, 2)));
            const std::wstring wide = item->text.toStdWString();
            size = Gdiplus_CalcFontSize(&graphics, wide.c_str(), item->rect.Width(), item->rect.Height(), kInterfaceFace,
                                        ChartTruncInt(-size), Gdiplus::FontStyleRegular, &format);
        }
        item->pointSize = size;
        item->font = ChartFont(QStringLiteral("黑体"), size);
        std::stable_sort(m_textItems.begin(), m_textItems.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    }
    m_plotDirty.store(1);
    Invalidate();
}

void CWaveWnd::SetTextColor(uint32_t argb)
{
    {
        CAutoBaseLock guard(m_textLock);
        for (auto& item : m_textItems)
            if (item->id == 0) item->argb = argb;
    }
    m_plotDirty.store(1);
    Invalidate();
}

int32_t CWaveWnd::TextItemCount()
{
    CAutoBaseLock guard(m_textLock);
    return static_cast<int32_t>(m_textItems.size());
}

bool CWaveWnd::GetTextItem(uint64_t id, CWaveTextItem* out)
{
    CAutoBaseLock guard(m_textLock);
    for (auto& item : m_textItems) {
        if (item->id != id) continue;
        if (out) *out = *item;
        return true;
    }
    return false;
}

bool CWaveWnd::AnyInteraction() const
{
    return m_wheelZoomsValues || m_dragPansValues || m_ctrlWheelZoomsSamples || m_dragPansSamples;
}

bool CWaveWnd::AnyWaveVisible() const
{
    for (int i = 0; i < m_waveCount; ++i)
        if (m_waves[static_cast<size_t>(i)].visible) return true;
    return false;
}

bool CWaveWnd::AnyTooltipEnabled() const
{
    for (int i = 0; i < m_waveCount; ++i)
        if (m_waves[static_cast<size_t>(i)].tooltipEnabled) return true;
    return false;
}

// ---- painting -------------------------------------------------------------------------

void CWaveWnd::paintEvent(QPaintEvent*)
{
    m_updatePending.store(false);
    if (m_windowReady.load() && std::max(1.0, devicePixelRatioF()) != m_dpr) RebuildBitmaps();  // moved to another screen
    ComposeWindowImage();
    QPainter screen(this);
    if (m_windowImage.isNull()) {
        screen.fillRect(rect(), QColor::fromRgb(OpaquePixel(m_windowBackgroundPixel)));
        return;
    }
    screen.drawImage(0, 0, m_windowImage);
    screen.end();
    if (AnyTooltipEnabled() && m_tooltipActive && QToolTip::isVisible()) RefreshTooltip(m_lastMouse);
}

void CWaveWnd::ComposeWindowImage()
{
    if (m_windowImage.isNull()) return;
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
    if (m_backgroundFill) {
        const HxRect whole{0, 0, pw, ph};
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
        style.cellWidth = m_gridCellWidth * m_dpr;
        style.cellHeight = m_gridCellHeight * m_dpr;
        style.lineWidth = DevicePixels(m_gridLineWidth);
        style.linePixel = m_gridPixelColor;
        style.centreWidth = DevicePixels(m_centreLineWidth);
        style.centrePixel = m_centreLinePixelColor;
        DrawWaveGrid(pixels, pw, ph, stride, style);
    }
    QPainter painter(&m_plotImage);
    if (m_drawListener)
        m_drawListener->OnDrawBackground(&painter, &m_plotImage, reinterpret_cast<uint32_t*>(m_plotImage.bits()), pw, ph, stride,
                                         ChartRect{0, 0, m_plotRect.Width(), m_plotRect.Height()}, m_drawContext);
    DrawTextItems(painter);
}

void CWaveWnd::DrawTextItems(QPainter& painter)
{
    CAutoBaseLock guard(m_textLock);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const auto& item : m_textItems) {
        if (item->text.isEmpty() || item->pointSize <= 0.0) continue;
        ChartRect layout = item->rect.IsEmpty() ? m_plotRect : BoundChartRect(item->rect, m_plotRect);
        if (layout.IsEmpty()) continue;
        const QRect r(layout.left - m_plotRect.left, layout.top - m_plotRect.top, layout.Width(), layout.Height());
        painter.setFont(item->font);
        painter.setPen(QColor::fromRgba(item->argb));
        painter.drawText(r, TextAlignFlags(item->alignment, item->lineAlignment), item->text);
    }
}

void CWaveWnd::DrawWaves()
{
    const ChartRect plot = m_plotRect;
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
    if (!m_plotImage.isNull())
        DrawBufferOnBuffer(windowPixels, m_windowImage.width(), m_windowImage.height(), stride, DevicePixels(plot.left),
                           DevicePixels(plot.top),
                           reinterpret_cast<const uint32_t*>(m_plotImage.constBits()), m_plotImage.width(), m_plotImage.height(),
                           static_cast<int32_t>(m_plotImage.bytesPerLine()));
    if (m_markersShown) DrawMarkers();

    QPainter painter(&m_windowImage);
    int64_t frames = 0;
    std::vector<QPointF> pts;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (!slot.visible) continue;
        int32_t drawn = 0;
        if (m_drawListener)
            drawn = m_drawListener->OnDrawWave(&painter, &m_windowImage, windowPixels, m_clientWidth, m_clientHeight, stride, plot, i,
                                               &slot.points, slot.lineWidth, slot.colorRef, m_smooth, m_drawContext);
        if (!drawn && slot.points.GetCount() > 0 && slot.pen) {
            pts.clear();
            pts.reserve(static_cast<size_t>(slot.points.GetCount()));
            for (int k = 0; k < slot.points.GetCount(); ++k) {
                const void* p = slot.points.GetAt(k);
                pts.emplace_back(PointX(p), PointY(p));
            }
            painter.save();
            painter.setClipRect(QRect(plot.left, plot.top, plot.Width(), plot.Height()));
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
        const int32_t c0 = ChartClamp(ChartTruncInt(x - m_markerWidth / 2), 0, pw - 1);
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
        if (!a.IsEmpty())
            painter.fillRect(QRect(a.left, a.top, a.Width(), a.Height()), QColor::fromRgb(OpaquePixel(m_windowBackgroundPixel)));
        painter.setFont(ChartFont(axis.coord.font));
        painter.setPen(ColorRefToQColor(axis.coord.textColorRef));
        if (axis.coord.vertical) axis.coord.DrawVertical(&painter);
        else axis.coord.DrawHorizontal(&painter);
        axis.dirty = 0;
    }
}

void CWaveWnd::resizeEvent(QResizeEvent*)
{
    if (width() == m_clientWidth && height() == m_clientHeight) return;
    m_clientWidth = width();
    m_clientHeight = height();
    RebuildBitmaps();
}

// ---- tooltip --------------------------------------------------------------------------

void CWaveWnd::RefreshTooltip(QPoint mouse)
{
    const int32_t x = m_mirror ? m_plotRect.right - mouse.x() : mouse.x() - m_plotRect.left;
    const int32_t y = mouse.y() - m_plotRect.top;
    double best = m_clientHeight;
    int32_t wave = -1;
    int32_t sampleIndex = 0;
    double sampleValue = 0.0;
    for (int i = 0; i < m_waveCount; ++i) {
        CWaveSlot& slot = Wave(i);
        if (!slot.visible || !slot.tooltipEnabled) continue;
        int32_t index = 0;
        int32_t type = 0;
        double value = 0.0;
        double ry = NAN;
        if (!slot.buffer.FindSampleAt(m_plotRect, m_displayMin, m_displayMax, m_shift, m_zoom, x, &index, &type, &value, &ry))
            continue;
        const double distance = std::fabs(y - ry);
        if (distance < best) {
            wave = i;
            sampleIndex = index;
            sampleValue = value;
            best = distance;
        }
    }
    if (wave < 0) return;
    const int32_t n = m_samplesPerScreen;
    const int32_t sampleNumber =
        static_cast<int32_t>(ChartPositiveMod(sampleIndex + ChartPositiveMod(static_cast<int64_t>(n) - m_shift, n), n));
    if (m_tooltipListener)
        m_tooltipText = m_tooltipListener->GetTooltipText(wave, sampleNumber, m_shift, n, sampleValue, m_xMin, m_xMax, QPoint(x, y),
                                                         m_plotRect, m_tooltipContext);
    else
        m_tooltipText = FormatTooltip(Wave(wave).tooltipFormat, sampleNumber, sampleValue);
    m_tooltipActive = true;
    if (isVisible()) QToolTip::showText(mapToGlobal(mouse), m_tooltipText, this);
}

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
            const int32_t threshold = m_valueFirstMove ? 10 : 1;
            if (std::abs(dy) > threshold && m_plotRect.Height() > 0) {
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
                if (k != 0) {
                    const double move = k * std::fabs(m_xMax - m_xMin) / n;
                    for (int side : {WAVE_AXIS_TOP, WAVE_AXIS_BOTTOM}) {
                        m_axes[side].coord.minimum -= move;
                        m_axes[side].coord.maximum -= move;
                        m_axes[side].dirty = 1;
                    }
                    m_shift = static_cast<int32_t>(ChartPositiveMod(static_cast<int64_t>(m_shift) + n + k, n));
                    m_sampleFirstMove = 0;
                    m_dragLast.setX(pt.x());
                    Invalidate();
                }
            }
        }
        return;
    }
    if (!AnyTooltipEnabled()) return;
    if (m_plotRect.Contains(pt.x(), pt.y())) {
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
    const bool exactlyCtrl = event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton;
    if (m_ctrlWheelZoomsSamples && exactlyCtrl) {
        CSampleZoom zoom;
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
