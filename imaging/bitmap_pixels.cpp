// Pixels out of and into bitmaps: DIBs, raw buffers, regions and alpha edits.
#include "gdiplus_helpers.h"

#include "bitmap.h"
#include "graphics.h"
#include "imaging_internal.h"
#include "pixel_formats.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// The DIB layout of a bit depth.
PixelFormat DibFormatFor(int bitsPerPixel)
{
    // A depth not listed gives 0, which Gdiplus_GetHBitmap reports as NotImplemented.
    switch (bitsPerPixel) {
    case 1: return PixelFormat1bppIndexed;
    case 8: return PixelFormat8bppIndexed;
    // Every 16-bit bitmap leaves in this one layout, whatever its own 16-bit format is.
    case 16: return PixelFormat16bppRGB555;
    case 24: return PixelFormat24bppRGB;
    case 32: return PixelFormat32bppARGB;
    default: return 0;
    }
}

// No rectangle means the whole picture.
QRect ClippedRect(const QImage& image, const HxRect* rect)
{
    return rect ? ClipRect(*rect, image.rect()) : image.rect();
}

}  // namespace

extern "C" {

// Draws the picture over the background colour, converts the result to the DIB layout of the
// bitmap's own depth and copies it row by row. Transparent parts therefore show the background.
// The returned DIB is newly allocated and belongs to the caller; failures after the first test
// also set the bitmap's status.
HxDib* Gdiplus_GetHBitmap(Bitmap* bitmap, ARGB background, int topDown)
{
    if (!bitmap || !bitmap->HasPixels()) return nullptr;
    const QImage& source = bitmap->Image();
    const int bpp = GetPixelFormatSize(bitmap->GetPixelFormat());
    const PixelFormat dibFormat = DibFormatFor(bpp);
    if (!dibFormat) {
        bitmap->SetStatus(NotImplemented);
        return nullptr;
    }
    QImage canvas(source.size(), QImage::Format_ARGB32);
    if (canvas.isNull()) {
        bitmap->SetStatus(OutOfMemory);
        return nullptr;
    }
    canvas.fill(ColorFromArgb(background));
    {
        // The inner block ends the painter before canvas is read for the conversion.
        QPainter painter(&canvas);
        painter.drawImage(0, 0, source);
    }
    const QImage pixels = ConvertForDrawing(canvas, QtFormatFor(dibFormat), source.colorTable());

    auto* dib = new HxDib;
    dib->width = source.width();
    // The sign has to be set before the copy loop, as Row() picks the row by it: with height 3 the
    // picture's row 0 lands in the third row of bits, with -3 in the first.
    dib->height = topDown ? -source.height() : source.height();
    dib->bitsPerPixel = bpp;
    dib->stride = static_cast<int>(PaddedRowBytes(source.width(), bpp));
    dib->bits.assign(static_cast<size_t>(dib->stride) * static_cast<size_t>(source.height()), 0);
    // The smaller row size keeps memcpy from reading past the picture's row or writing past the
    // DIB's.
    const size_t rowBytes = static_cast<size_t>(std::min<qsizetype>(dib->stride, pixels.bytesPerLine()));
    for (int y = 0; y < pixels.height(); ++y) std::memcpy(dib->Row(y), pixels.constScanLine(y), rowBytes);
    // Drops the alpha byte to get the 0x00RRGGBB form of the palette: 0xFF102030 becomes
    // 0x00102030. Pictures without a colour table add nothing.
    for (QRgb c : pixels.colorTable()) dib->palette.push_back(c & 0x00FFFFFFu);
    return dib;
}

// Copies the clipped area, converted to format, into the caller's buffer and returns 1, or 0 on
// failure. The buffer's size is not known here: it must hold one stride for each row of the
// clipped area.
int Gdiplus_GetBitmapBuffer(Bitmap* bitmap, const HxRect* rect, PixelFormat format, void* buffer, int stride)
{
    if (!bitmap || !bitmap->HasPixels() || !buffer) return 0;
    const QImage& image = bitmap->Image();
    const QImage::Format target = QtFormatFor(format);
    const QRect area = ClippedRect(image, rect);
    const qsizetype rowBytes = PaddedRowBytes(area.width(), GetPixelFormatSize(format));
    // Only the stride's size counts, so a negative one is accepted: buffer then points at the
    // picture's top row and later rows go to lower addresses. Widening before abs keeps the lowest
    // int from overflowing.
    if (target == QImage::Format_Invalid || area.isEmpty() || std::abs(qsizetype(stride)) < rowBytes) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    const QImage pixels = ConvertForAccess(image.copy(area), target, image.colorTable());
    if (pixels.isNull()) {
        bitmap->SetStatus(OutOfMemory);
        return 0;
    }
    auto* out = static_cast<uchar*>(buffer);
    const size_t copy = static_cast<size_t>(std::min(rowBytes, pixels.bytesPerLine()));
    for (int y = 0; y < pixels.height(); ++y, out += stride) std::memcpy(out, pixels.constScanLine(y), copy);
    return 1;
}

// Collects the pixels whose alpha is at least alphaThreshold. A threshold of 0 or less takes the
// whole picture, one above 255 gives an empty region rather than null. The caller owns the region.
QRegion* Gdiplus_CreateRgnFromBitmap(Bitmap* bitmap, int alphaThreshold)
{
    if (!bitmap || !bitmap->HasPixels()) return nullptr;
    const QImage argb = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull()) {
        bitmap->SetStatus(OutOfMemory);
        return nullptr;
    }
    // Runs of one row each, merged in batches to keep each union small.
    constexpr size_t kBatch = 2000;
    auto* region = new QRegion;
    std::vector<QRect> batch;
    batch.reserve(kBatch);
    auto flush = [&] {
        if (batch.empty()) return;
        QRegion part;
        // setRects wants rectangles sorted by row, then column, that neither overlap nor touch
        // sideways. The scan below delivers them so, since a pixel under the threshold lies
        // between two runs of a row.
        part.setRects(batch.data(), static_cast<int>(batch.size()));
        *region = region->united(part);
        batch.clear();
    };
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int x = 0;
        while (x < argb.width()) {
            while (x < argb.width() && qAlpha(row[x]) < alphaThreshold) ++x;
            const int start = x;
            while (x < argb.width() && qAlpha(row[x]) >= alphaThreshold) ++x;
            // With alphas 0, 200, 200, 0 and threshold 128, start is 1 and x ends at 3, a run 2
            // wide. Both are equal only when the rest of the row lies below the threshold.
            if (x > start) {
                batch.emplace_back(start, y, x - start, 1);
                if (batch.size() == kBatch) flush();
            }
        }
    }
    // Brings in the last batch, which is rarely full.
    flush();
    return region;
}

// Gives pixels of the area whose alpha lies from lowest to highest, both included, the new alpha.
// Returns 1 even when no pixel lies in that range.
int Gdiplus_SetBitmapAlpha(Bitmap* bitmap, const HxRect* rect, int alpha, int lowest, int highest)
{
    if (!bitmap || !bitmap->HasPixels()) return 0;
    QImage& image = bitmap->MutableImage();
    const QRect area = ClippedRect(image, rect);
    if (area.isEmpty()) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    const auto newAlpha = static_cast<QRgb>(std::clamp(alpha, 0, 255));
    auto apply = [&](QImage& argb) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                const int a = qAlpha(row[x]);
                // With alpha 128 and the range 1 to 254, 0x40112233 becomes 0x80112233, while
                // 0xFF112233 stays.
                if (a >= lowest && a <= highest) row[x] = (row[x] & 0x00FFFFFFu) | (newAlpha << 24);
            }
        }
    };
    // In this layout the alpha byte can change alone; premultiplied pixels would need their
    // colours scaled with it.
    if (image.format() == QImage::Format_ARGB32) {
        apply(image);
        return 1;
    }
    // Other layouts are edited as 32-bit ARGB and written back into the bitmap's own memory.
    QImage argb = ConvertForAccess(image, QImage::Format_ARGB32);
    if (argb.isNull()) {
        bitmap->SetStatus(OutOfMemory);
        return 0;
    }
    apply(argb);
    const QImage back = ConvertForAccess(argb, image.format(), image.colorTable());
    // Assigning back to image would swap in other memory and leave the caller's pixels unchanged.
    StoreRows(image, back);
    return 1;
}

}  // extern "C"
