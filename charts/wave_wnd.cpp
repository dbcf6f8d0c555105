// The chart's lifecycle: construction with the default axes, back buffers and layout,
// cross-thread invalidation and resizing.
#include "wave_wnd.h"

#include "imaging/bitmap.h"
#include "chart_colors.h"
#include "chart_text.h"
#include "imaging/gdiplus_helpers.h"
#include "pixel_buffer.h"

#include <QMetaObject>
#include <QRegion>
#include <QThread>

#include <algorithm>
#include <cstdio>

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
        RequestRepaint();
        return;
    }
    // Reader threads post the repaint; a chart destroyed meanwhile drops the queued call.
    if (m_updatePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { RequestRepaint(); }, Qt::QueuedConnection);
}

void CWaveWnd::RequestRepaint()
{
    // New samples, texts and overlays change the plot; the axes only when marked. After new
    // back buffers everything is painted again.
    if (m_repaintAll || m_windowImage.isNull()) {
        m_repaintAll = false;
        update();
        return;
    }
    QRegion region(m_plotRect.left, m_plotRect.top, m_plotRect.Width(), m_plotRect.Height());
    for (const auto& axis : m_axes)
        if (axis.dirty && !axis.area.IsEmpty()) region += QRect(axis.area.left, axis.area.top, axis.area.Width(), axis.area.Height());
    update(region);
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
    m_repaintAll = true;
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
    m_repaintAll = true;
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

void CWaveWnd::resizeEvent(QResizeEvent*)
{
    if (width() == m_clientWidth && height() == m_clientHeight) return;
    m_clientWidth = width();
    m_clientHeight = height();
    RebuildBitmaps();
}
