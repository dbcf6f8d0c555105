// Stretched, resized, fitted and cut copies. Results are 32-bit ARGB.
#include "gdiplus_helpers.h"

#include "bitmap.h"
#include "imaging_internal.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// side * num / den truncated, in exact integer arithmetic so that a ratio that comes out whole
// does not lose a pixel to rounding. A side beyond an int is 0, which no bitmap accepts.
int ScaleSide(int side, int num, int den)
{
    // The product of two ints fits in 64 bits. For a side of 480 at 320 / 640 it gives exactly
    // 240.
    const int64_t scaled = int64_t(side) * num / den;
    return scaled <= std::numeric_limits<int>::max() ? static_cast<int>(scaled) : 0;
}

QRectF Whole(const QImage& image) { return QRectF(0, 0, image.width(), image.height()); }

}  // namespace

extern "C" {

Bitmap* Gdiplus_StretchBitmap(Bitmap* bitmap, int width, int height)
{
    if (!bitmap || !bitmap->HasPixels() || width <= 0 || height <= 0) return nullptr;
    // Colour 0 is fully transparent, so see-through parts of the source stay so.
    Bitmap* result = NewColorBitmap(width, height, 0);
    if (result) DrawScaled(result->MutableImage(), bitmap->Image(), QRectF(0, 0, width, height), Whole(bitmap->Image()));
    return result;
}

// Scales by mode: 0 stretches to width by height, 1 fits inside that box, 2 covers it, 3 follows
// the width alone and 4 the height alone. Except in mode 0 the result has the size of the scaled
// picture, not of the box.
Bitmap* Gdiplus_ResizeBitmap(Bitmap* bitmap, int width, int height, int mode, ARGB background)
{
    if (!bitmap || !bitmap->HasPixels() || width <= 0 || height <= 0) return nullptr;
    const int sw = bitmap->GetWidth();
    const int sh = bitmap->GetHeight();
    // The scale s as the ratio num / den: rx = width / sw, ry = height / sh.
    int num = 0;
    int den = 1;
    switch (mode) {
    case 0: break;
    case 1:  // min(rx, ry)
        // Compares width / sw with height / sh by cross-multiplying, which avoids rounding. For
        // 640 x 480 into 320 x 320, 153600 <= 204800 picks 320 / 640, and the result is 320 x 240.
        if (int64_t(width) * sh <= int64_t(height) * sw) num = width, den = sw;
        else num = height, den = sh;
        break;
    case 2:  // max(rx, ry)
        // The same picture in this mode takes 320 / 480 and becomes 426 x 320, wider than the box.
        if (int64_t(width) * sh >= int64_t(height) * sw) num = width, den = sw;
        else num = height, den = sh;
        break;
    case 3: num = width, den = sw; break;
    case 4: num = height, den = sh; break;
    default: return nullptr;
    }
    int rw = width;
    int rh = height;
    QRectF to(0, 0, width, height);
    if (mode != 0) {
        rw = ScaleSide(sw, num, den);
        rh = ScaleSide(sh, num, den);
        const double s = double(num) / den;
        // The drawing rectangle keeps its fractions, 426.67 wide for a bitmap of 426, so the
        // aspect ratio stays exact and the overhang is cut off.
        to = QRectF(0, 0, sw * s, sh * s);
    }
    // A very flat picture can come out with a side of 0: 1000 x 1 fitted into 100 x 100 gives 100
    // x 0.
    Bitmap* result = NewColorBitmap(rw, rh, background);
    if (result) DrawScaled(result->MutableImage(), bitmap->Image(), to, Whole(bitmap->Image()));
    return result;
}

// Its mode numbers differ from those of Gdiplus_ResizeBitmap: 0 fills the area and crops, 1 fits,
// 2 tiles, 3 centres at own size and 4 stretches. Mode 1 may return a bitmap smaller than width by
// height; the others return that size.
Bitmap* Gdiplus_DisposeBitmapByMode(Bitmap* bitmap, int width, int height, int mode, ARGB background)
{
    if (!bitmap || !bitmap->HasPixels() || width <= 0 || height <= 0) return nullptr;
    const QImage& source = bitmap->Image();
    const int sw = source.width();
    const int sh = source.height();
    switch (mode) {
    case 1: return Gdiplus_ResizeBitmap(bitmap, width, height, 1, background);
    case 4: return Gdiplus_StretchBitmap(bitmap, width, height);
    case 0:
    case 2:
    case 3: break;
    default: return nullptr;
    }
    Bitmap* result = NewColorBitmap(width, height, background);
    if (!result) return nullptr;
    QImage& target = result->MutableImage();
    if (mode == 0) {
        // The largest centred part with the target's aspect ratio.
        QRectF part = Whole(source);
        if (int64_t(sw) * height > int64_t(sh) * width) {
            // The source is wider in proportion, so its sides are cut: 400 x 200 into 100 x 100
            // gives cw 200 and a part starting at x = 100.
            const double cw = double(sh) * width / height;
            part = QRectF((sw - cw) / 2, 0, cw, sh);
        } else {
            // The source is taller in proportion or equal; when equal, ch is sh and nothing is
            // cut.
            const double ch = double(sw) * height / width;
            part = QRectF(0, (sh - ch) / 2, sw, ch);
        }
        DrawScaled(target, source, QRectF(0, 0, width, height), part);
    } else if (mode == 2) {
        QPainter painter(&target);
        FillWithTiles(painter, QRectF(0, 0, width, height), source);
    } else {
        // Whole numbers keep the unscaled pixels on the target's grid. A larger picture gets a
        // negative offset, so its centre part shows.
        const int x = (width - sw) / 2;
        const int y = (height - sh) / 2;
        DrawScaled(target, source, QRectF(x, y, sw, sh), Whole(source));
    }
    return result;
}

// Cuts out the given rectangle and scales it to outSize, or keeps its size without one. The
// rectangle is passed on as given, not clipped to the picture here.
Bitmap* Gdiplus_GetBitmapFromBitmap(Bitmap* bitmap, int x, int y, int width, int height, const HxSize* outSize)
{
    if (!bitmap || !bitmap->HasPixels() || width <= 0 || height <= 0) return nullptr;
    const int ow = outSize ? outSize->cx : width;
    const int oh = outSize ? outSize->cy : height;
    Bitmap* result = NewColorBitmap(ow, oh, 0);
    if (result) DrawScaled(result->MutableImage(), bitmap->Image(), QRectF(0, 0, ow, oh), QRectF(x, y, width, height));
    return result;
}

Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Bitmap* bitmap, const HxRect* rect, const HxSize* outSize)
{
    if (!rect) return nullptr;
    // Subtracted in 64 bits because the edges of an int rectangle can lie further apart than an
    // int holds: from -2000000000 to 2000000000 is 4000000000, which is refused below.
    const int64_t width = int64_t(rect->right) - rect->left;
    const int64_t height = int64_t(rect->bottom) - rect->top;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return nullptr;
    return Gdiplus_GetBitmapFromBitmap(bitmap, rect->left, rect->top, int(width), int(height), outSize);
}

}  // extern "C"
