// New, copied, converted and grey bitmaps.
#include "gdiplus_helpers.h"

#include "bitmap.h"
#include "imaging_internal.h"
#include "pixel_formats.h"

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// Y = (77 R + 150 G + 29 B) >> 8; the weights add up to 256, so white stays white.
inline int GreyOf(int r, int g, int b) { return (77 * r + 150 * g + 29 * b) >> 8; }

// Turns the colour channels grey and keeps the alpha byte. Both pictures must have the same size
// and 32-bit pixels. For 0x80FF0000 the grey is 77 * 255 >> 8 = 76, so 0x804C4C4C is written.
void Grey32(const QImage& source, QImage& target)
{
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = in[x];
            const auto v = static_cast<QRgb>(GreyOf(qRed(p), qGreen(p), qBlue(p)));
            out[x] = (p & 0xFF000000u) | (v << 16) | (v << 8) | v;
        }
    }
}

// Works row by row through the scan lines because QImage pads 3-byte rows to 32 bits. A pure blue
// pixel (255, 0, 0 in memory) becomes 29 * 255 >> 8 = 28 in all three bytes.
void Grey24(const QImage& source, QImage& target)
{
    for (int y = 0; y < source.height(); ++y) {
        const uchar* in = source.constScanLine(y);  // B, G, R
        uchar* out = target.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const auto v = static_cast<uchar>(GreyOf(in[3 * x + 2], in[3 * x + 1], in[3 * x]));
            out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
        }
    }
}

}  // namespace

extern "C" {

Bitmap* Gdiplus_CreateBitmap(int width, int height, PixelFormat format)
{
    return KeepIfOk(new Bitmap(width, height, format));
}

Bitmap* Gdiplus_CreateColorBmp(int width, int height, ARGB color) { return NewColorBitmap(width, height, color); }

Bitmap* Gdiplus_CopyBitmap(Bitmap* bitmap)
{
    if (!bitmap || !bitmap->HasPixels()) return nullptr;
    // A deep copy: independent of the source, even of caller memory under it.
    return KeepIfOk(new Bitmap(bitmap->Image().copy(), bitmap->GetPixelFormat()));
}

// Gives a new bitmap and leaves the source as it was. Null means no pixels, a format without a
// layout, or a failed conversion; the source's status is not set here.
Bitmap* Gdiplus_ModifyBitmapFormat(Bitmap* bitmap, PixelFormat format)
{
    if (!bitmap || !bitmap->HasPixels()) return nullptr;
    const QImage::Format target = QtFormatFor(format);
    if (target == QImage::Format_Invalid) return nullptr;
    // Even with nothing to convert the caller gets a separate bitmap, so it can release the result
    // without touching the source.
    if (format == bitmap->GetPixelFormat()) return Gdiplus_CopyBitmap(bitmap);
    QImage converted = ConvertForDrawing(bitmap->Image(), target);
    // The Bitmap constructor takes the picture without comparing its layout with format, so a
    // mismatch has to be caught here.
    if (converted.isNull() || converted.format() != target) return nullptr;
    return KeepIfOk(new Bitmap(std::move(converted), format));
}

// The result keeps the source's size and format. Direct colour is worked out per pixel, palette
// pictures through their palette, and 16-bit colour by way of 32 bits. Null is returned only for a
// source without pixels.
Bitmap* Gdiplus_Gray(Bitmap* bitmap)
{
    if (!bitmap || !bitmap->HasPixels()) return nullptr;
    const QImage& source = bitmap->Image();
    const PixelFormat format = bitmap->GetPixelFormat();
    auto* grey = new Bitmap(source.width(), source.height(), format);
    if (!grey->HasPixels()) return grey;  // carries the failure status for the caller to check
    QImage& target = grey->MutableImage();
    switch (format) {
    case PixelFormat24bppRGB:
        Grey24(source, target);
        break;
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:  // premultiplied channels give the premultiplied grey
    case PixelFormat32bppRGB:
        Grey32(source, target);
        break;
    case PixelFormat8bppIndexed:
    case PixelFormat1bppIndexed: {
        // Same indices over the source's palette turned grey.
        target = source.copy();
        // Only the palette changes, so the pixel data need not be read; each entry keeps its
        // alpha.
        QList<QRgb> table = source.colorTable();
        for (QRgb& c : table) {
            const auto v = GreyOf(qRed(c), qGreen(c), qBlue(c));
            c = qRgba(v, v, v, qAlpha(c));
        }
        target.setColorTable(table);
        break;
    }
    // Copied as it is: a trip through the 8-bit channels of ARGB32 would cost grey levels.
    case PixelFormat16bppGrayScale:
        target = source.copy();
        break;
    default: {
        // 16-bit colour: grey in 32 bits and back.
        const QImage wide = source.convertToFormat(QImage::Format_ARGB32);
        QImage greyWide(wide.size(), QImage::Format_ARGB32);
        Grey32(wide, greyWide);
        // On the right-hand side target is still the blank picture, so its format brings the
        // result back to the layout that belongs to the bitmap's format.
        target = greyWide.convertToFormat(target.format());
        break;
    }
    }
    return grey;
}

}  // extern "C"
