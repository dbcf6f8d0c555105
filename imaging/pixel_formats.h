// Pixel format codes against the QImage layouts that hold the same bytes in memory, and the
// two ways of changing a picture's layout: as pixel access does (alpha dropped or kept) and as
// drawing does (a picture with alpha is composed over black on an opaque target).
#pragma once

#include "gdiplus_types.h"

#include <QImage>

namespace hx_imaging {

// Format_Invalid for a code we have no layout for (4-bit indexed, 48 and 64 bits, ARGB 1555).
QImage::Format QtFormatFor(Gdiplus::PixelFormat format);
bool IsIndexed(Gdiplus::PixelFormat format);
// QPainter can draw onto this layout.
bool IsPaintable(Gdiplus::PixelFormat format);

// Brings a decoded image into one of our layouts and gives its code: pictures with alpha
// become 32-bit ARGB, palette pictures keep their palette, every other one 32-bit RGB.
Gdiplus::PixelFormat NormaliseDecoded(QImage& image);

// A blank picture: zero bytes (transparent or black); palette layouts get a grey ramp.
QImage MakeBlank(int width, int height, Gdiplus::PixelFormat format);

// Row bytes of a pixel row padded to 32 bits.
inline qsizetype PaddedRowBytes(int width, int bitsPerPixel)
{
    return (static_cast<qsizetype>(width) * bitsPerPixel + 31) / 32 * 4;
}
// The largest picture we allocate; bigger requests fail with OutOfMemory instead of
// exhausting the machine.
bool SizeAllowed(int width, int height, int bitsPerPixel);

// Pixel access: the same colours in the target layout, alpha dropped when it has none.
// palette is used for palette targets (empty: a palette is chosen).
QImage ConvertForAccess(const QImage& source, QImage::Format target, const QList<QRgb>& palette = {});
// Drawing: as painting the picture onto a blank target would give.
QImage ConvertForDrawing(const QImage& source, QImage::Format target, const QList<QRgb>& palette = {});

// Writes the pixels of image (same size and layout) into target row by row, so a picture over
// caller memory keeps using that memory.
void StoreRows(QImage& target, const QImage& image);

}  // namespace hx_imaging
