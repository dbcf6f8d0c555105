// Fast aliased drawing of a wide polyline with round joins. The raster engine strokes a wide
// polyline as one self-intersecting outline, which costs tens of milliseconds for a
// 1 600-point curve; separate flat-capped segments plus a disc at every inner vertex give
// the same shape at a fraction of the cost.
#pragma once

#include <QPen>
#include <QPointF>

#include <vector>

class QPainter;

void ChartDrawPolyline(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen);
