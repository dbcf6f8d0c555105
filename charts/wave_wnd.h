// The chart control: up to 256 waves of sampled values against a scrolling sample axis,
// with a plot background (colour or picture, optional grid), up to four axes, text items,
// markers and a frame counter; wheel zoom, drag pan, reset on double click, and tooltips.
// Painting is double-buffered in two 32-bit back buffers (window and plot) at the screen's
// device pixel ratio; geometry (plot rectangle, points, listener rectangles) is in logical pixels.
//
// Threads: everything runs on the interface thread except what reader threads may do:
// CWaveBuffer::Append on a wave's buffer, IsWindowReady, HasUpdatePending, SetPlotDirty and
// Invalidate (which posts the repaint to the interface thread).
#pragma once

#include "device/common/base_lock.h"
#include "chart_rect.h"
#include "coordinate.h"
#include "imaging/gdiplus_types.h"
#include "wave_buffer.h"
#include "wave_geometry.h"
#include "wave_wnd_listeners.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QWidget>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CWaveSlot {
    int32_t visible = 0;
    int32_t lineWidth = 3;
    uint32_t colorRef = 0;  // colour-reference form
    CWaveBuffer buffer;
    CPtrArrayCtrl points;  // screen points of the last paint
    int32_t tooltipEnabled = 1;
    std::string tooltipFormat;  // printf format taking (int sample number, double value)
    std::optional<QPen> pen;
};

struct CWaveTextItem {
    uint64_t id = 0;
    QString text;
    ChartRect rect;  // empty: the whole plot
    QFont font;
    double pointSize = 0.0;  // <= 0: nothing fits, not drawn
    double requestedSize = 0.0;  // as given to SetText (negative: fitted to the rectangle)
    int32_t alignment = 0;  // 0 near, 1 centre, 2 far
    int32_t lineAlignment = 0;  // 0 near, 1 centre, 2 far
    int32_t status = 0;
    uint32_t argb = 0xFF000000u;  // ARGB form
};

class CWaveWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWaves = 256;

    explicit CWaveWnd(QWidget* parent = nullptr);
    ~CWaveWnd() override;

    void InitWindow();
    void RebuildBitmaps();
    void UpdateLayout();
    void SetWaveCount(int32_t n);
    void SetWaveStyle(int32_t index, uint32_t colorRef, int32_t width);
    void UseDoubleSamples();
    void SetValueRange(double minimum, double maximum);
    void SetSampleCount(int32_t n);
    void SetWholeFrames(int32_t flag);
    void SetXRange(double minimum, double maximum, double period);
    void SetXAxisFont(double pointSize, int32_t decimals);
    // Value axes: white labels with the decimals their ticks need (CCoordinate::kDecimalsForTicks).
    void SetYAxisFont(double pointSize);
    void ClearWaves();
    // fontSize < 0: the largest size up to -fontSize at which the text fits the rectangle.
    void SetText(uint64_t id, const QString& text, double fontSize, uint32_t argb, int32_t alignment, int32_t lineAlignment,
                 const ChartRect* rect = nullptr);
    // Colour of text item 0. Setting a text or colour it already has changes nothing and marks
    // nothing for redrawing (safe to repeat on every record).
    void SetTextColor(uint32_t argb);
    // Background picture, owned from now on (null removes it); mode 1 shows it. A copy
    // resized to the plot is kept beside it.
    void SetBackgroundImage(std::unique_ptr<Gdiplus::Bitmap> image);

    CWaveSlot& Wave(int32_t index) { return m_waves[static_cast<size_t>(index)]; }
    CWaveBuffer& WaveBuffer(int32_t index) { return m_waves[static_cast<size_t>(index)].buffer; }

    // Safe from any thread.
    void Invalidate();
    bool HasUpdatePending() const { return m_updatePending.load(); }
    bool IsWindowReady() const { return m_windowReady.load(); }
    void SetPlotDirty() { m_plotDirty.store(1); }
    bool IsPlotDirty() const { return m_plotDirty.load() != 0; }

    // Composes the window back buffer as a paint does, without touching the screen.
    void ComposeWindowImage();
    const QImage& WindowImage() const { return m_windowImage; }
    const QImage& PlotImage() const { return m_plotImage; }

    bool IsTooltipActive() const { return m_tooltipActive; }
    const QString& TooltipText() const { return m_tooltipText; }
    // Recomputes the tooltip for a cursor point in client coordinates.
    void RefreshTooltip(QPoint mouse);
    int32_t TextItemCount();
    bool GetTextItem(uint64_t id, CWaveTextItem* out);

    // Window-wide settings; the owner sets many of them directly.
    int32_t m_clientWidth = 0;
    int32_t m_clientHeight = 0;
    int32_t m_smooth = 0;
    int32_t m_pointDensity = -1;
    int32_t m_mirror = 0;
    int32_t m_backgroundFill = 1;
    int32_t m_backgroundMode = 0;
    uint32_t m_backgroundColorRef = 0;  // colour-reference form
    int32_t m_gridShown = 1;
    int32_t m_gridRows = 16;
    int32_t m_gridLineWidth = 1;
    int32_t m_centreLineWidth = 3;
    uint32_t m_gridPixelColor = 0x00005F20;  // pixel form
    uint32_t m_centreLinePixelColor = 0x00800000;  // pixel form
    int32_t m_waveCount = 1;
    uint32_t m_windowBackgroundPixel = 0x00F0F0F0;  // pixel form
    ChartRect m_plotRect;
    double m_gridCellWidth = 8.0;
    double m_gridCellHeight = 8.0;
    double m_xMin = 0.0;
    double m_xMax = 63.0;
    int32_t m_samplesPerScreen = 64;
    int32_t m_shift = 0;
    double m_zoom = 1.0;
    double m_axisValueMin = -32767.0;
    double m_axisValueMax = 32767.0;
    double m_setValueMin = -32767.0;
    double m_setValueMax = 32767.0;
    double m_displayMin = -32767.0;
    double m_displayMax = 32767.0;
    int32_t m_autoScale = 0;
    int32_t m_xRangeFollowsN = 1;
    int32_t m_valueRangeToAxes = 1;
    CWaveAxis m_axes[4];
    int32_t m_wheelZoomsValues = 0;
    int32_t m_dragPansValues = 0;
    int32_t m_ctrlWheelZoomsSamples = 0;
    int32_t m_dragPansSamples = 0;
    int32_t m_frameLabelShown = 0;
    QString m_frameLabelPrefix;
    CChartFont m_frameLabelFont;
    uint32_t m_frameLabelColorRef = 0x00FFFFFF;  // colour-reference form
    int32_t m_frameLabelFormat = 0x20;  // DT_LEFT | DT_TOP | DT_SINGLELINE
    int32_t m_markersShown = 0;
    int32_t m_markerWidth = 3;
    uint32_t m_markerPixelColor = 0x00FFFF00;  // pixel form
    std::vector<int32_t> m_markers;  // sample indices
    IWaveWndDrawListener* m_drawListener = nullptr;
    uint64_t m_drawContext = 0;
    IWaveWndTooltipListener* m_tooltipListener = nullptr;
    uint64_t m_tooltipContext = 0;

signals:
    // The chart was double-clicked (sent whether or not the chart itself reacted).
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool AnyInteraction() const;
    bool AnyWaveVisible() const;
    bool AnyTooltipEnabled() const;
    void MakePen(CWaveSlot& slot);
    void SetValueAxes(double minimum, double maximum);
    void RebuildPlotBackground();
    void DrawTextItems(QPainter& painter);
    // Composes the window back buffer where exposed (logical pixels); dirty axes are redrawn
    // whole and repainted where they lie outside.
    void ComposeRegion(const QRect& exposed);
    void DrawWaves();
    void DrawMarkers();
    void DrawAxes();
    void HideTooltip();
    void ResizeBackground();

    // Logical pixels to the back buffers' device pixels.
    int32_t DevicePixels(int32_t logical) const { return static_cast<int32_t>(std::lround(logical * m_dpr)); }

    void RequestRepaint();

    double m_dpr = 1.0;
    QRect m_composeRect;
    bool m_repaintAll = true;  // interface thread only
    std::array<CWaveSlot, kMaxWaves> m_waves;
    QImage m_windowImage;
    QImage m_plotImage;
    std::unique_ptr<Gdiplus::Bitmap> m_backgroundImage;
    std::unique_ptr<Gdiplus::Bitmap> m_backgroundResized;
    std::atomic<int32_t> m_plotDirty{0};
    std::atomic<bool> m_updatePending{false};
    std::atomic<bool> m_windowReady{false};

    CBaseLock m_textLock;
    std::vector<std::unique_ptr<CWaveTextItem>> m_textItems;

    QPoint m_dragLast;
    int32_t m_dragging = 0;
    int32_t m_sampleFirstMove = 0;
    int32_t m_valueFirstMove = 0;

    bool m_tooltipActive = false;
    QString m_tooltipText;
    QPoint m_lastMouse{-1, -1};
};
