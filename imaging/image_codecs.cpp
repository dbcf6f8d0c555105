/*
 * Maps picture types, MIME types and class ids to one fixed table of five encoders, and file names
 * to picture types. The lookups by class id and by MIME type also ask Qt whether the format can be
 * written, while the lookup by picture type does not, so a caller about to save needs one of the
 * first two.
 */
#include "image_codecs.h"

#include <QImageWriter>

#include <algorithm>

namespace hx_imaging {

namespace {

// The class ids are the graphics platform's well-known encoder ids.
const EncoderInfo kEncoders[] = {
    {0, "image/bmp", "bmp", L"bmp", {0x557CF400, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}},
    {1, "image/jpeg", "jpeg", L"jpg", {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}},
    {2, "image/gif", "gif", L"gif", {0x557CF402, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}},
    {3, "image/tiff", "tiff", L"tif", {0x557CF405, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}},
    {4, "image/png", "png", L"png", {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}}},
};

// The comparison is case-sensitive, so writerFormat must be spelled in lower case as Qt lists it.
bool Writable(const EncoderInfo& e) { return QImageWriter::supportedImageFormats().contains(QByteArray(e.writerFormat)); }

}  // namespace

const EncoderInfo& EncoderForPictureType(int pictureType)
{
    for (const EncoderInfo& e : kEncoders)
        if (e.pictureType == pictureType) return e;
    // Type 9, for example, lands here, so the BMP entry must stay first in the table.
    return kEncoders[0];
}

const EncoderInfo* InstalledEncoder(const Gdiplus::Clsid& clsid)
{
    // Class ids are unique in the table, so a match that cannot be written ends the search.
    for (const EncoderInfo& e : kEncoders)
        if (e.clsid == clsid) return Writable(e) ? &e : nullptr;
    return nullptr;
}

const EncoderInfo* InstalledEncoderByMime(const QString& mimeType)
{
    for (const EncoderInfo& e : kEncoders)
        if (mimeType.compare(QLatin1String(e.mimeType), Qt::CaseInsensitive) == 0) return Writable(e) ? &e : nullptr;
    return nullptr;
}

int PictureTypeOfName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const qsizetype separator = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot before the last separator belongs to a folder: "a.b/scan" has its dot at 1 and
    // separator at 3, so the extension is empty and the type is 4.
    const QString ext = (dot < 0 || dot < separator) ? QString() : fileName.mid(dot + 1).toLower();
    if (ext == QLatin1String("bmp")) return 0;
    if (ext == QLatin1String("jpeg") || ext == QLatin1String("jpg")) return 1;
    if (ext == QLatin1String("gif")) return 2;
    if (ext == QLatin1String("tiff")) return 3;
    return 4;
}

}  // namespace hx_imaging
