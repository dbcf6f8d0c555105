// Qt-free screen arithmetic of the waveform window: axis layout, grid, point fitting,
// auto scale and the zoom and pan steps of the mouse.
#pragma once

#include "chart_rect.h"
#include "coordinate.h"
#include "device/common/ptr_list.h"

#include <cstdint>

enum eWaveAxisSide : int32_t { WAVE_AXIS_LEFT = 0,
                               WAVE_AXIS_RIGHT = 1,
                               WAVE_AXIS_TOP = 2,
                               WAVE_AXIS_BOTTOM = 3 };

struct CWaveAxis {
    int32_t shown = 0;
    int32_t thickness = 0;  // width of a vertical axis, height of a horizontal one
    ChartRect insets;  // left, top, right, bottom insets of the area
    ChartRect area;
    int32_t dirty = 0;
    CCoordinate coord;
};

// Hidden axes get thickness 0 and an empty area; the areas (shrunk by their insets) are
// copied into the axes' coordinates. Returns the plot rectangle.
ChartRect LayoutWaveAxes(CWaveAxis axes[4], int32_t clientWidth, int32_t clientHeight);

// Grid cells of about square shape with an even number of columns. A plot narrower than two
// cells keeps square cells.
void ComputeGridCells(int32_t plotWidth, int32_t plotHeight, int32_t gridRows, double* cellWidth, double* cellHeight);

struct CWaveGridStyle {
    double cellWidth = 8.0;
    double cellHeight = 8.0;
    int32_t lineWidth = 1;
    uint32_t linePixel = 0;  // pixel form
    int32_t centreWidth = 3;
    uint32_t centrePixel = 0;  // pixel form
};
// Grid lines and the two centre lines into a plot-sized pixel buffer.
void DrawWaveGrid(uint32_t* pixels, int32_t plotWidth, int32_t plotHeight, int32_t stride, const CWaveGridStyle& style);

// Removes points outside the plot, mirrors, keeps a thick line off the plot border and thins
// the points to at least plot width / density pixels apart (density > 0).
void FitWavePoints(CPtrArrayCtrl& points, const ChartRect& plot, int32_t lineWidth, int32_t density, int32_t mirror);

// Auto scale from the data's extremes (hi, lo both include 0): the displayed range becomes
// centre +/- 0.75 x spread. Returns true when the range changed.
bool FitAutoScale(double hi, double lo, double* displayMin, double* displayMax);

struct CSampleZoom {
    double zoom = 1.0;
    int32_t shift = 0;
    int32_t screensExtra = 1;  // argument for CWaveBuffer::SetScreens
    double axisMin = 0.0;
    double axisMax = 0.0;
};
// Ctrl+wheel step about the sample under the cursor. False (nothing to change) when the new
// zoom would leave 0.125 ... N / 2.
bool ComputeSampleZoom(int32_t n, int32_t shift, double zoom, const ChartRect& plot, int32_t cursorX, bool wheelUp, double xMin,
                       double xMax, CSampleZoom* out);

// Wheel step of the displayed value range about the value under the cursor.
void ComputeValueZoom(double* displayMin, double* displayMax, const ChartRect& plot, int32_t cursorY, bool wheelUp);

// Samples a horizontal drag of dx pixels moves the view; 0 when it does not move it.
int32_t ComputeSampleDrag(int32_t dx, int32_t n, double zoom, int32_t clientWidth);
