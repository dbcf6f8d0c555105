/*
 * Works out which records a chart shows and which pixel columns they cover. Dragging shifts the
 * range, zooming resizes it around the record under the cursor, and both keep its start within the
 * capacity. Mirrored plots run right to left, so the pixel direction is reversed. Products that
 * could overflow are computed in double or 64 bits.
 */
#include "capture_view.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t Nearest(double v) { return static_cast<int32_t>(std::round(v)); }  // halves away from zero

int32_t ClampStart(int64_t start, int32_t count, int32_t capacity)
{
    // A count above the capacity makes the upper limit 0, so the view starts at record 0.
    const int64_t hi = std::max<int64_t>(static_cast<int64_t>(capacity) - count, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(start, 0, hi));
}

}  // namespace

CaptureView DragCaptureView(int32_t startAtDrag, int32_t d, int32_t dx, int32_t plotWidth, bool mirrored, int32_t capacity)
{
    CaptureView v;
    // Pixels become records: 50 pixels on a 500-pixel plot showing 200 records move the view by
    // 20, towards earlier records when dragged right unmirrored.
    const int32_t k = plotWidth > 0 ? Nearest(static_cast<double>(dx) * d / plotWidth) : 0;
    v.start = ClampStart(static_cast<int64_t>(startAtDrag) + (mirrored ? k : -k), d, capacity);
    v.end = v.start + d;
    return v;
}

bool ZoomCaptureView(const CaptureView& view, int32_t cursorX, int32_t plotWidth, bool mirrored, bool wheelUp, double fps,
                     int32_t capacity, CaptureView* out)
{
    const int32_t d = view.Count();
    if (plotWidth <= 0 || d <= 0) return false;
    const double g = wheelUp ? 1.25 : 0.8;
    const int32_t e = Nearest(static_cast<double>(cursorX) * d / plotWidth);
    const int64_t r = static_cast<int64_t>(view.start) + (mirrored ? d - e : e);
    int64_t w = Nearest(d / g);
    const int64_t smallest = static_cast<int64_t>(std::trunc(fps * 5.0));
    // At least five seconds of records stay visible, 35 at 7 a second, but the capacity limit is
    // applied afterwards and wins.
    if (w < smallest) w = smallest;
    if (w > capacity) w = capacity;
    // At a limit nothing changes, and *out is not written.
    if (w == d || w <= 0) return false;
    // Keeps the cursor's record in place: zooming 0 to 100 in at record 50 gives a width of 80 and
    // a start of 50 - 40 = 10.
    const int64_t start = r - Nearest(static_cast<double>(r - view.start) / g);
    out->start = ClampStart(start, static_cast<int32_t>(w), capacity);
    out->end = out->start + static_cast<int32_t>(w);
    return true;
}

void CaptureVisibleColumns(int32_t left, int32_t right, const CaptureView& view, int32_t recorded, bool mirrored,
                           int32_t* from, int32_t* to)
{
    const int64_t n = view.Count();
    const int64_t width = static_cast<int64_t>(right) - left;
    // No columns is expressed as from being one greater than to.
    if (n <= 0) {
        *from = right + 1;
        *to = right;
        return;
    }
    // With 50 of 200 records reached on a width of 400, the columns run from left to left + 100,
    // or mirrored from left + 300 to right.
    const int64_t reached = std::clamp<int64_t>(static_cast<int64_t>(recorded) - view.start, 0, n);
    if (!mirrored) {
        *from = left;
        *to = static_cast<int32_t>(left + width * reached / n);
        if (reached == 0) *to = left - 1;
    } else {
        const int64_t missing = n - reached;
        *from = static_cast<int32_t>(left + (width * missing + n - 1) / n);  // ceil
        *to = right;
        if (reached == 0) *from = right + 1;
    }
}
