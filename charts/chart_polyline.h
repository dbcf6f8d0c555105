// Fast aliased drawing of a wide polyline with round joins. The raster engine strokes a wide
// polyline as one self-intersecting outline, which costs tens of milliseconds for a
// 1 600-point curve; separate flat-capped segments plus a disc at every inner vertex give
// the same shape at a fraction of the cost.
#pragma once

#include <QPen>
#include <QPointF>

#include <vector>

class QImage;
class QPainter;
class QRect;

void ChartDrawPolyline(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen);

// A curve painted by pixel columns (more samples than columns): its segments are vertical
// strokes within a column, steps to the neighbouring column and flat runs, so each is filled
// as one rectangle of the pen's width straight into the 32-bit image (points in logical
// pixels, image at its device pixel ratio, clipped to clip). Other segments go to the painter.
// False when the pen is not opaque: the caller strokes the curve itself.
bool ChartFillColumnPolyline(QImage& image, QPainter& painter, const std::vector<QPointF>& points, const QPen& pen,
                             const QRect& clip);
