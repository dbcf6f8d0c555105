// Hooks through which a chart's owner draws its own background, curves and overlays and
// supplies tooltip texts. Every call passes back the context the owner registered.
#pragma once

#include "chart_rect.h"
#include "device/common/ptr_list.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

class QImage;
class QPainter;

class IWaveWndDrawListener {
public:
    virtual ~IWaveWndDrawListener() = default;
    // After the plot background and grid, before the text items; dc paints on the plot bitmap.
    virtual void OnDrawBackground(QPainter* dc, QImage* plotBitmap, uint32_t* plotPixels, int32_t plotWidth, int32_t plotHeight,
                                  int32_t stride, const ChartRect& rect, uint64_t context)
    {
    }
    // For each visible wave; nonzero means the listener drew it. The listener may edit points
    // before the chart draws them. colorRef is in colour-reference form.
    virtual int32_t OnDrawWave(QPainter* dc, QImage* windowBitmap, uint32_t* windowPixels, int32_t clientWidth,
                               int32_t clientHeight, int32_t stride, const ChartRect& plotRect, int32_t waveIndex,
                               CPtrArrayCtrl* points, int32_t lineWidth, uint32_t colorRef, int32_t smooth, uint64_t context)
    {
        return 0;
    }
    // Last in each paint; dc paints on the window bitmap.
    virtual void OnDrawOverlay(QPainter* dc, QImage* windowBitmap, uint32_t* windowPixels, int32_t clientWidth,
                               int32_t clientHeight, int32_t stride, const ChartRect& plotRect, uint64_t context)
    {
    }
};

// One wave under the cursor for a tooltip.
struct CWaveTooltipSample {
    bool found = false;  // the wave is visible, takes part in tooltips and has a sample here
    int32_t sampleNumber = 0;  // counted from the view's left edge, modulo N (the gate on a gate chart)
    double value = 0.0;
    bool insideData = false;  // the sample holds data, not the zeros of a history not yet filled
};

// What lies under the cursor: the wave whose point is vertically nearest (preferring waves
// with data there) and every wave's sample at the same place, so a text can give all curves
// and their difference (an energy, its threshold and the margin).
struct CWaveTooltipQuery {
    int32_t waveIndex = -1;
    int32_t sampleNumber = 0;
    double value = 0.0;
    bool insideData = false;  // false over the part of the axis that holds no data yet
    std::vector<CWaveTooltipSample> waves;  // index = wave slot, for slots below the wave count
    int32_t shift = 0;
    int32_t samplesPerScreen = 0;
    double xMin = 0.0;
    double xMax = 0.0;
    QPoint cursor;  // relative to the plot's top-left corner (x mirrored on a mirrored chart)
    ChartRect plotRect;
};

class IWaveWndTooltipListener {
public:
    virtual ~IWaveWndTooltipListener() = default;
    // The chart asks this one. An empty text shows no tooltip. By default: nothing where the
    // point holds no data, else the text of the nearest wave's sample below.
    virtual QString GetTooltipTextAt(const CWaveTooltipQuery& q, uint64_t context)
    {
        if (!q.insideData) return QString();
        return GetTooltipText(q.waveIndex, q.sampleNumber, q.shift, q.samplesPerScreen, q.value, q.xMin, q.xMax, q.cursor,
                              q.plotRect, context);
    }
    // cursor is relative to the plot's top-left corner (x mirrored on a mirrored chart).
    virtual QString GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t shift, int32_t samplesPerScreen, double value,
                                   double xMin, double xMax, QPoint cursor, const ChartRect& plotRect, uint64_t context)
    {
        return QString();
    }
};
