#include "pixel_formats.h"

#include <cstring>

using namespace Gdiplus;

namespace hx_imaging {

QImage::Format QtFormatFor(PixelFormat format)
{
    switch (format) {
    case PixelFormat1bppIndexed: return QImage::Format_Mono;
    case PixelFormat8bppIndexed: return QImage::Format_Indexed8;
    case PixelFormat16bppGrayScale: return QImage::Format_Grayscale16;
    case PixelFormat16bppRGB555: return QImage::Format_RGB555;
    case PixelFormat16bppRGB565: return QImage::Format_RGB16;
    // The 24-bit format stores blue first in memory, which Qt calls BGR888; RGB888 would swap red
    // and blue.
    case PixelFormat24bppRGB: return QImage::Format_BGR888;
    case PixelFormat32bppRGB: return QImage::Format_RGB32;
    case PixelFormat32bppARGB: return QImage::Format_ARGB32;
    case PixelFormat32bppPARGB: return QImage::Format_ARGB32_Premultiplied;
    default: return QImage::Format_Invalid;
    }
}

bool IsIndexed(PixelFormat format) { return format == PixelFormat1bppIndexed || format == PixelFormat8bppIndexed; }

bool IsPaintable(PixelFormat format)
{
    return QtFormatFor(format) != QImage::Format_Invalid && !IsIndexed(format) && format != PixelFormat16bppGrayScale;
}

PixelFormat NormaliseDecoded(QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Indexed8:
        // One byte can address 256 entries; a picture with a longer table goes on to the
        // true-colour conversion below.
        if (image.colorTable().size() > 256) break;
        return PixelFormat8bppIndexed;
    case QImage::Format_Mono:
        return PixelFormat1bppIndexed;
    case QImage::Format_MonoLSB:
        // The two mono layouts number the bits of a byte from opposite ends, so the pixels must be
        // rearranged, not just relabelled.
        image = image.convertToFormat(QImage::Format_Mono);
        return PixelFormat1bppIndexed;
    case QImage::Format_RGB32:
        return PixelFormat32bppRGB;
    case QImage::Format_ARGB32:
        return PixelFormat32bppARGB;
    default:
        break;
    }
    if (image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        return PixelFormat32bppARGB;
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    return PixelFormat32bppRGB;
}

bool SizeAllowed(int width, int height, int bitsPerPixel)
{
    constexpr qsizetype kMaxBytes = qsizetype(1) << 30;
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return false;
    const qsizetype row = PaddedRowBytes(width, bitsPerPixel);
    // Dividing the limit avoids a product of row and height that could overflow. At 10000 pixels
    // and 32 bits a row takes 40000 bytes, so 26843 rows pass and 26844 do not.
    return row <= kMaxBytes / height;
}

static QList<QRgb> GreyRamp(int count)
{
    QList<QRgb> table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Spreads the greys evenly from 0 to 255: a count of 2 gives black and white, 256 gives v
        // equal to i. The test for 1 avoids a division by zero.
        const int v = count > 1 ? i * 255 / (count - 1) : 0;
        table.push_back(qRgb(v, v, v));
    }
    return table;
}

QImage MakeBlank(int width, int height, PixelFormat format)
{
    const QImage::Format qt = QtFormatFor(format);
    if (qt == QImage::Format_Invalid || !SizeAllowed(width, height, GetPixelFormatSize(format))) return {};
    QImage image(width, height, qt);
    // The allocation can fail even for a size within the limit; the caller then gets a null image.
    if (image.isNull()) return image;
    if (format == PixelFormat8bppIndexed) image.setColorTable(GreyRamp(256));
    if (format == PixelFormat1bppIndexed) image.setColorTable(GreyRamp(2));
    // QImage does not clear new pixels. In palette layouts zero is index 0, which the ramp makes
    // black.
    std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
    // Our 32-bit RGB layout keeps the unused byte at 0xFF; black either way.
    if (format == PixelFormat32bppRGB) image.fill(0xFF000000u);
    return image;
}

static QImage ToPalette(const QImage& source, QImage::Format target, const QList<QRgb>& palette)
{
    if (!palette.isEmpty()) return source.convertToFormat(target, palette);
    return source.convertToFormat(target);
}

QImage ConvertForAccess(const QImage& source, QImage::Format target, const QList<QRgb>& palette)
{
    // A deep copy even when nothing has to change, so the caller can write to the result without
    // touching source. An empty palette means that source's own one will do.
    if (source.format() == target && (palette.isEmpty() || source.colorTable() == palette)) return source.copy();
    if (target == QImage::Format_Indexed8 || target == QImage::Format_Mono) return ToPalette(source, target, palette);
    return source.convertToFormat(target);
}

QImage ConvertForDrawing(const QImage& source, QImage::Format target, const QList<QRgb>& palette)
{
    const bool targetOpaque = target != QImage::Format_ARGB32 && target != QImage::Format_ARGB32_Premultiplied;
    if (!source.hasAlphaChannel() || !targetOpaque) return ConvertForAccess(source, target, palette);
    // Over black: the premultiplied colour with full alpha.
    QImage composed = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < composed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(composed.scanLine(y));
        // Premultiplied colour is already what blending over black gives, so setting alpha to full
        // is enough: half-transparent red 0x80800000 becomes 0xFF800000.
        for (int x = 0; x < composed.width(); ++x) row[x] |= 0xFF000000u;
    }
    // The bytes now fit the RGB32 layout as they stand, so the format label changes and no pixel
    // is converted.
    composed.reinterpretAsFormat(QImage::Format_RGB32);
    return ConvertForAccess(composed, target, palette);
}

void StoreRows(QImage& target, const QImage& image)
{
    // A mismatch leaves target as it was, and the caller is not told.
    if (target.size() != image.size() || target.format() != image.format()) return;
    // The two row strides can differ, for instance over caller memory; the smaller one stays
    // inside both buffers.
    const size_t bytes = static_cast<size_t>(std::min(target.bytesPerLine(), image.bytesPerLine()));
    for (int y = 0; y < target.height(); ++y) std::memcpy(target.scanLine(y), image.constScanLine(y), bytes);
    // Palette indexes mean nothing without their table, so it travels with the pixels.
    if (target.colorCount() > 0 || image.colorCount() > 0) target.setColorTable(image.colorTable());
}

}  // namespace hx_imaging
