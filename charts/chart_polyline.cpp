#include "chart_polyline.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

void ChartDrawPolyline(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen)
{
    if (points.empty()) return;
    const int width = pen.width();
    if (width <= 1 || points.size() < 2) {
        painter.setPen(pen);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
        return;
    }
    QPen flat = pen;
    flat.setCapStyle(Qt::FlatCap);
    painter.setPen(flat);
    std::vector<QLineF> segments;
    segments.reserve(points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); ++i) segments.emplace_back(points[i], points[i + 1]);
    painter.drawLines(segments.data(), static_cast<int>(segments.size()));
    if (pen.joinStyle() != Qt::RoundJoin || points.size() < 3) return;

    QImage disc(width + 1, width + 1, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    {
        QPainter dp(&disc);
        dp.setPen(Qt::NoPen);
        dp.setBrush(pen.color());
        dp.drawEllipse(QRectF(0, 0, width, width));
    }
    const double offset = width / 2;
    for (size_t i = 1; i + 1 < points.size(); ++i)
        painter.drawImage(QPointF(points[i].x() - offset, points[i].y() - offset), disc);
}
