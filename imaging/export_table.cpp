// The export anchor: one table holding the address of every imaging function. Linking
// hx_imaging forces this symbol in (see CMakeLists.txt), and with it every function, so an
// executable that exports its symbols carries all of them whether or not it calls them.
#include "gdiplus_helpers.h"

#include <iterator>

using HxImagingFunction = void (*)();

#define HX_ENTRY(name) reinterpret_cast<HxImagingFunction>(&(name))

extern "C" {

HX_EXPORT extern const HxImagingFunction hx_imaging_export_table[];

const HxImagingFunction hx_imaging_export_table[] = {
    HX_ENTRY(Gdiplus_Init),
    HX_ENTRY(Gdiplus_DeInit),
    HX_ENTRY(Gdiplus_GetEncoderClsidByFormatTypeW),
    HX_ENTRY(Gdiplus_GetEncoderClsidByFormatTypeA),
    HX_ENTRY(Gdiplus_GetEncoderClsidByPictureType),
    HX_ENTRY(Gdiplus_GetPictureTypeByFileNameW),
    HX_ENTRY(Gdiplus_GetPictureTypeByFileNameA),
    HX_ENTRY(Gdiplus_ConvertImageFormatW),
    HX_ENTRY(Gdiplus_ConvertImageFormatA),
    HX_ENTRY(Gdiplus_CreateBitmap),
    HX_ENTRY(Gdiplus_CreateColorBmp),
    HX_ENTRY(Gdiplus_CopyBitmap),
    HX_ENTRY(Gdiplus_ModifyBitmapFormat),
    HX_ENTRY(Gdiplus_GetHBitmap),
    HX_ENTRY(Gdiplus_GetBitmapBuffer),
    HX_ENTRY(Gdiplus_StretchBitmap),
    HX_ENTRY(Gdiplus_ResizeBitmap),
    HX_ENTRY(Gdiplus_DisposeBitmapByMode),
    HX_ENTRY(Gdiplus_GetBitmapFromBitmap),
    HX_ENTRY(Gdiplus_GetBitmapFromBitmapByRect),
    HX_ENTRY(Gdiplus_Gray),
    HX_ENTRY(Gdiplus_GetStringFormat),
    HX_ENTRY(Gdiplus_DrawText),
    HX_ENTRY(Gdiplus_CalcFontSize),
    HX_ENTRY(Gdiplus_DrawBitmap),
    HX_ENTRY(Gdiplus_DrawAlphaBitmap),
    HX_ENTRY(Gdiplus_FillRect),
    HX_ENTRY(Gdiplus_FillRect2),
    HX_ENTRY(Gdiplus_FillPolygon),
    HX_ENTRY(Gdiplus_DrawRect),
    HX_ENTRY(Gdiplus_LoadBitmapFromImageBits),
    HX_ENTRY(Gdiplus_LoadBitmapFromData),
    HX_ENTRY(Gdiplus_LoadBitmapFromResourceW),
    HX_ENTRY(Gdiplus_LoadBitmapFromResourceA),
    HX_ENTRY(Gdiplus_LoadBitmapFromFileW),
    HX_ENTRY(Gdiplus_LoadBitmapFromFileA),
    HX_ENTRY(Gdiplus_SaveBitmapToFileW),
    HX_ENTRY(Gdiplus_SaveBitmapToFileA),
    HX_ENTRY(Gdiplus_CreateRgnFromBitmap),
    HX_ENTRY(Gdiplus_SetBitmapAlpha),
    HX_ENTRY(Gdiplus_BitmapOK),
    HX_ENTRY(Gdiplus_BitmapLastError),
};

}  // extern "C"

static_assert(std::size(hx_imaging_export_table) == 42, "every exported imaging function has its entry");
