// Helpers shared by the imaging function files.
#pragma once

#include "bitmap.h"
#include "gdiplus_types.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <string>

class QPainter;

namespace hx_imaging {

// The creating functions hand out only usable bitmaps: a failed one is deleted.
Gdiplus::Bitmap* KeepIfOk(Gdiplus::Bitmap* bitmap);

// The part of r inside bounds; empty when they do not meet. Safe for any four ints.
QRect ClipRect(const HxRect& r, const QRect& bounds);
// r as a float rectangle, its sides computed without int overflow.
inline QRectF ToRectF(const HxRect& r)
{
    return QRectF(r.left, r.top, double(r.right) - double(r.left), double(r.bottom) - double(r.top));
}

QString FromWide(const wchar_t* text);
// UTF-8 to wide for the narrow forms, which take at most HX_IMAGING_MAX_PATH - 1 characters;
// false for a null or longer text.
bool NarrowPathToWide(const char* path, std::wstring& out);

// A new 32-bit ARGB bitmap of width x height filled with color; null on failure.
Gdiplus::Bitmap* NewColorBitmap(int width, int height, Gdiplus::ARGB color);
// Draws source (its part from) into target (the area to), smoothly scaled, over what is there.
void DrawScaled(QImage& target, const QImage& source, const QRectF& to, const QRectF& from);
// Fills area with copies of tile at its own size, the first at area's top-left corner. One
// texture fill, however small the tile.
void FillWithTiles(QPainter& painter, const QRectF& area, const QImage& tile);

}  // namespace hx_imaging
