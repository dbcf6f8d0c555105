// Value types shared by the imaging functions: status codes, pixel formats, colours,
// rectangles and encoder class ids. The numeric values are the graphics platform's own, so
// stored values and callers' constants keep their meaning.
#pragma once

#include <cstdint>

// Integer rectangle: left, top, right, bottom in pixels (right and bottom exclusive).
struct HxRect {
    int left;
    int top;
    int right;
    int bottom;
};

struct HxSize {
    int cx;
    int cy;
};

struct HxPoint {
    int x;
    int y;
};

namespace Gdiplus {

enum Status : int {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// 0xAARRGGBB.
using ARGB = uint32_t;

// Pixel format codes; bits 8 to 15 hold the bits per pixel.
using PixelFormat = int;
constexpr PixelFormat PixelFormat1bppIndexed = 0x30101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x30402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x30803;
constexpr PixelFormat PixelFormat16bppGrayScale = 0x101004;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x21005;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x21006;
constexpr PixelFormat PixelFormat16bppARGB1555 = 0x61007;
constexpr PixelFormat PixelFormat24bppRGB = 0x21808;
constexpr PixelFormat PixelFormat32bppRGB = 0x22009;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0xE200B;
constexpr PixelFormat PixelFormat48bppRGB = 0x10300C;
constexpr PixelFormat PixelFormat64bppARGB = 0x34400D;

constexpr int GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xFF; }

// Layout rectangle for text.
struct RectF {
    float X;
    float Y;
    float Width;
    float Height;
};

// Class id of an image encoder.
struct Clsid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
inline bool operator==(const Clsid& a, const Clsid& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

// String format flags and alignments.
constexpr int StringFormatFlagsDirectionRightToLeft = 0x0001;
constexpr int StringFormatFlagsNoWrap = 0x1000;
enum StringAlignment : int { StringAlignmentNear = 0,
                             StringAlignmentCenter = 1,
                             StringAlignmentFar = 2 };

// Font style bits.
constexpr int FontStyleRegular = 0;
constexpr int FontStyleBold = 1;
constexpr int FontStyleItalic = 2;
constexpr int FontStyleUnderline = 4;
constexpr int FontStyleStrikeout = 8;

class Bitmap;
class Graphics;
class Brush;
class Font;
class StringFormat;

}  // namespace Gdiplus
