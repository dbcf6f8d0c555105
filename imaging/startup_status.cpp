// Start-up record and the per-bitmap status.
#include "gdiplus_helpers.h"

#include "bitmap.h"

#include <new>

extern "C" {

GdiplusStartupRecord* Gdiplus_Init(void)
{
    // Qt's image and font machinery needs no start-up of its own; the token only pairs the
    // calls, as callers expect one.
    auto* record = new (std::nothrow) GdiplusStartupRecord;
    if (record) record->token = 1;
    return record;
}

void Gdiplus_DeInit(GdiplusStartupRecord* record)
{
    if (!record) return;
    record->token = 0;
    delete record;
}

int Gdiplus_BitmapOK(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap) return 0;
    return bitmap->GetLastStatus() == Gdiplus::Ok ? 1 : 0;
}

int Gdiplus_BitmapLastError(Gdiplus::Bitmap* bitmap)
{
    if (!bitmap) return Gdiplus::GenericError;
    return bitmap->GetLastStatus();
}

}  // extern "C"
