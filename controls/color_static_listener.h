// Owner's hook into the painting of a colour static or a skin button.
#pragma once

#include <QRect>

#include <cstdint>

class QPainter;

class IColorStaticDrawListener {
public:
    virtual ~IColorStaticDrawListener() = default;
    // Before the control paints into its off-screen picture; nonzero: the listener painted
    // and the control skips its own painting.
    virtual int OnPreDraw(QPainter* dc, const QRect& rect, uint64_t context) { return 0; }
    // After painting, before the picture reaches the screen.
    virtual void OnPostDraw(QPainter* dc, const QRect& rect, uint64_t context) {}
};
