#include "chart_polyline.h"

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
    const int offset = width / 2;
    for (size_t i = 1; i + 1 < points.size(); ++i)
        painter.drawImage(QPointF(points[i].x() - offset, points[i].y() - offset), disc);
}

bool ChartFillColumnPolyline(QImage& image, QPainter& painter, const std::vector<QPointF>& points, const QPen& pen,
                             const QRect& clip)
{
    const QColor colour = pen.color();
    if (colour.alpha() != 255 || image.depth() != 32) return false;
    if (points.empty()) return true;
    const double dpr = image.devicePixelRatio();
    // Device pixel of a coordinate: the points lie on whole logical pixels, so at a whole scale
    // the product is already whole and the library's rounding call is skipped.
    const auto device = [dpr](double v) {
        const double s = v * dpr;
        if (s > -1e9 && s < 1e9) {
            const int i = static_cast<int>(s);
            if (i == s) return i;
        }
        return static_cast<int>(std::lround(s));
    };
    const int width = std::max(1, static_cast<int>(std::lround(std::max(pen.width(), 1) * dpr)));
    const int half = width / 2;
    const int cx0 = std::max(0, static_cast<int>(std::lround(clip.left() * dpr)));
    const int cy0 = std::max(0, static_cast<int>(std::lround(clip.top() * dpr)));
    const int cx1 = std::min(image.width(), static_cast<int>(std::lround((clip.left() + clip.width()) * dpr)));
    const int cy1 = std::min(image.height(), static_cast<int>(std::lround((clip.top() + clip.height()) * dpr)));
    const uint32_t pixel = colour.rgba();
    uchar* bits = image.bits();  // detaches once, not once a row
    const qsizetype stride = image.bytesPerLine();
    auto fill = [&](double xa, double ya, double xb, double yb) {
        const int x0 = std::max(cx0, device(std::min(xa, xb)) - half);
        const int x1 = std::min(cx1, device(std::max(xa, xb)) - half + width);
        const int y0 = std::max(cy0, device(std::min(ya, yb)) - half);
        const int y1 = std::min(cy1, device(std::max(ya, yb)) - half + width);
        if (x1 <= x0) return;
        // Strokes are a few pixels wide: a plain loop beats a fill's set-up on every row.
        auto* row = reinterpret_cast<uint32_t*>(bits + y0 * stride);
        for (int y = y0; y < y1; ++y, row = reinterpret_cast<uint32_t*>(reinterpret_cast<uchar*>(row) + stride))
            for (int x = x0; x < x1; ++x) row[x] = pixel;
    };
    std::vector<QPointF> rest;  // slanted segments longer than one column step
    fill(points[0].x(), points[0].y(), points[0].x(), points[0].y());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[i + 1];
        if (std::fabs(a.x() - b.x()) <= 1.0 || a.y() == b.y()) {
            fill(a.x(), a.y(), b.x(), b.y());
        } else {
            rest.push_back(a);
            rest.push_back(b);
        }
    }
    if (!rest.empty()) {
        painter.save();
        painter.setClipRect(clip);
        QPen flat = pen;
        flat.setCapStyle(Qt::FlatCap);
        painter.setPen(flat);
        for (size_t i = 0; i + 1 < rest.size(); i += 2) painter.drawLine(rest[i], rest[i + 1]);
        painter.restore();
    }
    return true;
}
