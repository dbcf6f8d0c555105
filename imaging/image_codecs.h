// The image encoders: picture types, MIME types, class ids and the QImageWriter format that
// does the work. An encoder counts as installed only when this build can write its format.
#pragma once

#include "gdiplus_types.h"

#include <QByteArray>
#include <QString>

namespace hx_imaging {

struct EncoderInfo {
    int pictureType;
    const char* mimeType;
    const char* writerFormat;  // QImageWriter format name
    const wchar_t* extension;  // without the dot
    Gdiplus::Clsid clsid;
};

// The entry of a picture type; unknown types are BMP.
const EncoderInfo& EncoderForPictureType(int pictureType);
// Null when no entry has this class id or its format cannot be written here.
const EncoderInfo* InstalledEncoder(const Gdiplus::Clsid& clsid);
// Null when no installed encoder has this MIME type (compared without regard to case).
const EncoderInfo* InstalledEncoderByMime(const QString& mimeType);

// Picture type of a file name by its extension.
int PictureTypeOfName(const QString& fileName);

}  // namespace hx_imaging
