// The imaging functions: loading, copying, converting, scaling, greying, drawing and saving
// bitmaps. They are exported from the executable by these plain names. A returned bitmap,
// DIB or region is new and owned by the caller (delete it). Colours are 0xAARRGGBB.
// Rectangles are left, top, right, bottom. Wide paths are wchar_t, narrow ones UTF-8.
#pragma once

#include "dib.h"
#include "gdiplus_types.h"
#include "hx_export.h"

#include <cstddef>

class QRegion;

// Holds the start-up token of the imaging layer.
struct GdiplusStartupRecord {
    uintptr_t token = 0;
};

// Buffers the narrow and wide conversion functions write names into hold this many
// characters, terminator included.
constexpr int HX_IMAGING_MAX_PATH = 260;

extern "C" {

// Start-up and shut-down.
HX_EXPORT GdiplusStartupRecord* Gdiplus_Init(void);
HX_EXPORT void Gdiplus_DeInit(GdiplusStartupRecord* record);

// Encoders and picture types. Picture types: 0 BMP (also any unknown value), 1 JPEG, 2 GIF,
// 3 TIFF, 4 PNG. An encoder is installed when this build can write the format (GIF never is:
// Qt has no GIF writer). By file name: "bmp" 0, "jpg"/"jpeg" 1, "gif" 2, "tiff" 3, anything
// else 4 -- ".tif" included, although the conversion names its TIFF files ".tif"; loading
// decides by content, so such files still load.
HX_EXPORT int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, Gdiplus::Clsid* clsid);
HX_EXPORT int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, Gdiplus::Clsid* clsid);
HX_EXPORT int Gdiplus_GetEncoderClsidByPictureType(int pictureType, Gdiplus::Clsid* clsid);
HX_EXPORT int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* fileName);
HX_EXPORT int Gdiplus_GetPictureTypeByFileNameA(const char* fileName);
// Saves the source picture under a new dated name "Temp_..." with the type's extension. The
// bare name (no folder) goes to outName (HX_IMAGING_MAX_PATH characters) and the file is
// written at that name, so it lands in the process's current folder: open it before that
// folder changes. 1 or 0.
HX_EXPORT int Gdiplus_ConvertImageFormatW(const wchar_t* srcPath, wchar_t* outName, int pictureType);
HX_EXPORT int Gdiplus_ConvertImageFormatA(const char* srcPath, char* outName, int pictureType);

// New bitmaps.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_CreateBitmap(int width, int height, Gdiplus::PixelFormat format);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_CreateColorBmp(int width, int height, Gdiplus::ARGB color);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_CopyBitmap(Gdiplus::Bitmap* bitmap);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_ModifyBitmapFormat(Gdiplus::Bitmap* bitmap, Gdiplus::PixelFormat format);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_Gray(Gdiplus::Bitmap* bitmap);

// Pixels out and in.
HX_EXPORT HxDib* Gdiplus_GetHBitmap(Gdiplus::Bitmap* bitmap, Gdiplus::ARGB background, int topDown);
// Copies rect (clipped to the picture) in format into buffer; rows of (width * bpp + 31) / 32 * 4
// bytes, stride bytes apart (a stride below the row size is refused). 1 or 0.
HX_EXPORT int Gdiplus_GetBitmapBuffer(Gdiplus::Bitmap* bitmap, const HxRect* rect, Gdiplus::PixelFormat format,
                                      void* buffer, int stride);
HX_EXPORT QRegion* Gdiplus_CreateRgnFromBitmap(Gdiplus::Bitmap* bitmap, int alphaThreshold);
// rect null: the whole picture. 1, or 0 when nothing could be changed.
HX_EXPORT int Gdiplus_SetBitmapAlpha(Gdiplus::Bitmap* bitmap, const HxRect* rect, int alpha, int lowest, int highest);

// Scaled and cut copies.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_StretchBitmap(Gdiplus::Bitmap* bitmap, int width, int height);
// mode 0 stretch to width x height; 1 fit inside, 2 cover, 3 by the width ratio, 4 by the height ratio.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_ResizeBitmap(Gdiplus::Bitmap* bitmap, int width, int height, int mode,
                                                Gdiplus::ARGB background);
// width x height: mode 0 centred crop with the target's aspect, 2 tiles, 3 centred at its own
// size, 4 stretched. Mode 1 is Gdiplus_ResizeBitmap mode 1: fitted inside, so one side may
// come out shorter than asked.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_DisposeBitmapByMode(Gdiplus::Bitmap* bitmap, int width, int height, int mode,
                                                       Gdiplus::ARGB background);
// outSize null: width x height.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmap(Gdiplus::Bitmap* bitmap, int x, int y, int width, int height,
                                                       const HxSize* outSize);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Gdiplus::Bitmap* bitmap, const HxRect* rect,
                                                             const HxSize* outSize);

// Text and drawing. The drawing functions return 1 when they drew, 0 for missing arguments.
// The string format flags for a language: right-to-left for Arabic and Hebrew, else 0.
HX_EXPORT int Gdiplus_GetStringFormat(unsigned int languageId);
HX_EXPORT int Gdiplus_DrawText(Gdiplus::Graphics* graphics, const wchar_t* text, const Gdiplus::RectF* layout,
                               Gdiplus::ARGB color, const Gdiplus::StringFormat* format, const Gdiplus::Font* font);
// The largest point size from startSize down at which text fits boxWidth x boxHeight; 0 if none.
HX_EXPORT int Gdiplus_CalcFontSize(Gdiplus::Graphics* graphics, const wchar_t* text, int boxWidth, int boxHeight,
                                   const wchar_t* faceName, int startSize, int style, const Gdiplus::StringFormat* format);
// mode 0 cover (centred, aspect kept, cropped), 1 fit inside centred, 2 tiles, 3 own size
// centred, other stretched. src null: the whole picture.
HX_EXPORT int Gdiplus_DrawBitmap(Gdiplus::Graphics* graphics, const HxRect* dest, Gdiplus::Bitmap* bitmap,
                                 const HxRect* src, int mode);
HX_EXPORT int Gdiplus_DrawAlphaBitmap(Gdiplus::Graphics* graphics, const HxRect* dest, Gdiplus::Bitmap* bitmap,
                                      const HxRect* src, int stretch, int alpha);
HX_EXPORT int Gdiplus_FillRect(Gdiplus::Graphics* graphics, const HxRect* rect, const Gdiplus::Brush* brush);
HX_EXPORT int Gdiplus_FillRect2(Gdiplus::Graphics* graphics, const HxRect* rect, Gdiplus::ARGB color);
HX_EXPORT int Gdiplus_FillPolygon(Gdiplus::Graphics* graphics, const HxPoint* points, int count,
                                  const Gdiplus::Brush* brush);
HX_EXPORT int Gdiplus_DrawRect(Gdiplus::Graphics* graphics, const HxRect* rect, Gdiplus::ARGB color, float penWidth);

// Loading and saving.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromImageBits(void* bits, int width, int height, int stride,
                                                           Gdiplus::PixelFormat format);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromData(const void* data, size_t size);
// Resources are the program's embedded ones, found as ":/<type>/<id>"; module is unused.
// width or height -1: the picture at its own size, else Gdiplus_ResizeBitmap of it.
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceW(void* module, const wchar_t* type, unsigned int id,
                                                           int width, int height, int mode, Gdiplus::ARGB background);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceA(void* module, const char* type, int id, int width,
                                                           int height, int mode, Gdiplus::ARGB background);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path);
HX_EXPORT Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path);
HX_EXPORT int Gdiplus_SaveBitmapToFileW(Gdiplus::Bitmap* bitmap, const wchar_t* path);
HX_EXPORT int Gdiplus_SaveBitmapToFileA(Gdiplus::Bitmap* bitmap, const char* path);

// Status: 1 when the bitmap exists and its last status is Ok; clears the status.
HX_EXPORT int Gdiplus_BitmapOK(Gdiplus::Bitmap* bitmap);
// The last status (GenericError, 1, without a bitmap); clears it.
HX_EXPORT int Gdiplus_BitmapLastError(Gdiplus::Bitmap* bitmap);

}  // extern "C"
