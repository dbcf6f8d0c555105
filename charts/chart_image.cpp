/*
 * Derives new pictures from a source that stays unchanged, and finds a font size by trial
 * measurement. The functions are independent and keep no state of their own. Failure travels in
 * the result: a null image from the picture functions, 0 from the font search, so a caller has to
 * test it.
 */
#include "chart_image.h"

#include "chart_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

QImage ChartResizeImage(const QImage& src, int w, int h, int mode, uint32_t backgroundArgb)
{
    if (src.isNull() || w <= 0 || h <= 0) return QImage();
    const double rx = static_cast<double>(w) / src.width();
    const double ry = static_cast<double>(h) / src.height();
    int outW = w;
    int outH = h;
    // The size of the result follows from the scale and need not be w x h: a 200 x 100 source
    // asked for at 100 x 100 gives 100 x 50 in mode 1 and 200 x 100 in mode 2.
    if (mode != 0) {
        double s;
        switch (mode) {
        case 1: s = std::min(rx, ry); break;
        case 2: s = std::max(rx, ry); break;
        case 3: s = rx; break;
        case 4: s = ry; break;
        default: return QImage();
        }
        outW = static_cast<int>(src.width() * s);
        outH = static_cast<int>(src.height() * s);
        // Truncation can remove a side of a very thin source: 1000 x 1 into 100 x 100 in mode 1
        // has a height of 0.1, so 0.
        if (outW <= 0 || outH <= 0) return QImage();
    }
    QImage out(outW, outH, QImage::Format_ARGB32);
    if (out.isNull()) return QImage();
    out.fill(QColor::fromRgba(backgroundArgb));
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, outW, outH), src);
    return out;
}

QImage ChartGrayImage(const QImage& src)
{
    if (src.isNull()) return QImage();
    QImage in = src.convertToFormat(QImage::Format_ARGB32);
    QImage out(in.size(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(in.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < in.width(); ++x) {
            // The weights add up to 256, so white stays 255 and g never leaves 0 ... 255.
            const int g = (77 * qRed(s[x]) + 150 * qGreen(s[x]) + 29 * qBlue(s[x])) >> 8;
            d[x] = qRgba(g, g, g, qAlpha(s[x]));
        }
    }
    return out;
}

int ChartCalcFontSize(QPaintDevice* paintDevice, const QString& text, int boxWidth, int boxHeight, const QString& face,
                      int startSize, int style, int alignFlags)
{
    ChartInstallFaceFallback();
    for (int n = startSize; n > 0; --n) {
        QFont font(face);
        font.setPointSize(n);
        if (style > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp(style, 1, 1000)));
        const QFontMetricsF metrics = paintDevice ? QFontMetricsF(font, paintDevice) : QFontMetricsF(font);
        // The measuring box is far larger than real text, so it does not make wrapped text break
        // early.
        const QRectF r = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), alignFlags, text);
        if (r.width() <= boxWidth && r.height() <= boxHeight) return n;
    }
    return 0;
}
