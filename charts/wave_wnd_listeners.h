// Hooks through which a chart's owner draws its own background, curves and overlays and
// supplies tooltip texts. Every call passes back the context the owner registered.
#pragma once

#include "chart_rect.h"
#include "device/common/ptr_list.h"

#include <QPoint>
#include <QString>

#include <cstdint>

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

class IWaveWndTooltipListener {
public:
    virtual ~IWaveWndTooltipListener() = default;
    // cursor is relative to the plot's top-left corner (x mirrored on a mirrored chart).
    virtual QString GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t shift, int32_t samplesPerScreen, double value,
                                   double xMin, double xMax, QPoint cursor, const ChartRect& plotRect, uint64_t context) = 0;
};
