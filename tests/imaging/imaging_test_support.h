// Shared helpers of the imaging tests: owned bitmaps, pictures from pixel lists, pixel reads.
#pragma once

#include "imaging/bitmap.h"
#include "imaging/gdiplus_helpers.h"

#include <QImage>

#include <initializer_list>
#include <memory>
#include <vector>

using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap>;

// A 32-bit ARGB picture of width x height from its pixels, row by row (0xAARRGGBB).
inline BitmapPtr MakeArgb(int width, int height, std::initializer_list<uint32_t> pixels)
{
    QImage image(width, height, QImage::Format_ARGB32);
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, it == pixels.end() ? 0u : *it++);
    return BitmapPtr(new Gdiplus::Bitmap(image, Gdiplus::PixelFormat32bppARGB));
}

// A picture of one colour.
inline BitmapPtr MakeFilled(int width, int height, uint32_t argb)
{
    return BitmapPtr(Gdiplus_CreateColorBmp(width, height, argb));
}

// A 300 x 100 picture: red, green and blue thirds.
inline BitmapPtr MakeThirds()
{
    QImage image(300, 100, QImage::Format_ARGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y) image.setPixel(x, y, x < 100 ? 0xFFFF0000u : x < 200 ? 0xFF00FF00u
                                                                                           : 0xFF0000FFu);
    return BitmapPtr(new Gdiplus::Bitmap(image, Gdiplus::PixelFormat32bppARGB));
}

// The pixel as 0xAARRGGBB.
inline uint32_t PixelAt(const Gdiplus::Bitmap& bitmap, int x, int y) { return bitmap.Image().pixel(x, y); }
