/*
 * Rectangle, text and painting helpers built on Bitmap and QImage. NewColorBitmap passes its
 * result through KeepIfOk, so a caller gets either a bitmap it owns or null. DrawScaled opens its
 * own painter on the target, while FillWithTiles borrows the caller's painter and puts its state
 * back.
 */
#include "imaging_internal.h"

#include "device/common/base_string.h"
#include "gdiplus_helpers.h"
#include "graphics.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace hx_imaging {

Gdiplus::Bitmap* KeepIfOk(Gdiplus::Bitmap* bitmap)
{
    if (bitmap && !Gdiplus_BitmapOK(bitmap)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

QRect ClipRect(const HxRect& r, const QRect& bounds)
{
    // In 64 bits: right - 1 or right - left of extreme ints does not fit in an int.
    const int64_t left = std::max<int64_t>(r.left, bounds.left());
    const int64_t top = std::max<int64_t>(r.top, bounds.top());
    // QRect's right() is the last column inside, while HxRect's right is one past it, hence the +
    // 1. With bounds of columns 0 to 99 the limit is 100, so an r from 90 to 120 gives left 90 and
    // width 10.
    const int64_t right = std::min<int64_t>(r.right, int64_t(bounds.right()) + 1);
    const int64_t bottom = std::min<int64_t>(r.bottom, int64_t(bounds.bottom()) + 1);
    if (left >= right || top >= bottom) return {};
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

bool NarrowPathToWide(const char* path, std::wstring& out)
{
    if (!path) return false;
    out = Utf8ToWide(path);
    // The limit counts wide characters, so the text is converted first; out is filled even when a
    // long text gives false.
    return out.size() < static_cast<size_t>(HX_IMAGING_MAX_PATH);
}

Gdiplus::Bitmap* NewColorBitmap(int width, int height, Gdiplus::ARGB color)
{
    auto* bitmap = new Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppARGB);
    if (bitmap->HasPixels()) bitmap->MutableImage().fill(Gdiplus::ColorFromArgb(color));
    return KeepIfOk(bitmap);
}

void DrawScaled(QImage& target, const QImage& source, const QRectF& to, const QRectF& from)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(to, source, from);
}

}  // namespace hx_imaging

namespace hx_imaging {

void FillWithTiles(QPainter& painter, const QRectF& area, const QImage& tile)
{
    if (tile.isNull() || area.isEmpty()) return;
    painter.save();
    // Without this the tile pattern would start at the painter's own origin and area's corner
    // would cut through a tile.
    painter.setBrushOrigin(area.topLeft());
    painter.fillRect(area, QBrush(tile));
    painter.restore();
}

}  // namespace hx_imaging
