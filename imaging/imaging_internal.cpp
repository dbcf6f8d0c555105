#include "imaging_internal.h"

#include "base_string.h"
#include "gdiplus_helpers.h"
#include "graphics.h"

#include <QPainter>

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

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

bool NarrowPathToWide(const char* path, std::wstring& out)
{
    if (!path) return false;
    out = Utf8ToWide(path);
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
    painter.setBrushOrigin(area.topLeft());
    painter.fillRect(area, QBrush(tile));
    painter.restore();
}

}  // namespace hx_imaging
