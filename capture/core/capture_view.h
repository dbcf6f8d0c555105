// The time window [start, start + count) of records that the capture page's charts show,
// and how mouse drags, Ctrl+wheel steps and painting act on it. Plot coordinates in pixels.
#pragma once

#include <cstdint>

struct CaptureView {
    int32_t start = 0;
    int32_t end = 0;
    int32_t Count() const { return end - start; }
};

// Drag of dx pixels since the drag began at startAtDrag, over a plot plotWidth wide showing
// the window's d records; clamped to 0 ... capacity - d. Mirrored charts move to later
// records when dragged to the right.
CaptureView DragCaptureView(int32_t startAtDrag, int32_t d, int32_t dx, int32_t plotWidth, bool mirrored, int32_t capacity);

// One Ctrl+wheel step with the cursor cursorX pixels right of the plot's left edge: narrows
// (wheel up, factor 1.25) or widens (0.8) the window about the record under the cursor,
// never below trunc(fps x 5) records nor beyond capacity. False when the window stays.
bool ZoomCaptureView(const CaptureView& view, int32_t cursorX, int32_t plotWidth, bool mirrored, bool wheelUp, double fps,
                     int32_t capacity, CaptureView* out);

// Columns [*from, *to] of a plot from left to right that hold the first `recorded` records of
// the window (the rest of the window has not been reached yet). Empty when *from > *to.
void CaptureVisibleColumns(int32_t left, int32_t right, const CaptureView& view, int32_t recorded, bool mirrored,
                           int32_t* from, int32_t* to);

// Seconds of the window's sampleNumber-th record.
inline double CaptureSampleTime(int32_t sampleNumber, const CaptureView& view, double fps)
{
    return (static_cast<double>(sampleNumber) + view.start) / fps;
}
