// Bitmaps from caller memory, encoded bytes, embedded resources and files.
#include "gdiplus_helpers.h"

#include "device/common/base_string.h"
#include "bitmap.h"
#include "imaging_internal.h"
#include "pixel_formats.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <limits>
#include <string>

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// Decodes by content, whatever the name says; null when it does not decode.
Bitmap* FromReader(QImageReader& reader)
{
    // Must be set before read(), which picks the decoder.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) return nullptr;
    // The format has to be taken while image still holds the pixels, since the next line moves
    // them into the bitmap.
    const PixelFormat format = NormaliseDecoded(image);
    return KeepIfOk(new Bitmap(std::move(image), format));
}

}  // namespace

extern "C" {

Bitmap* Gdiplus_LoadBitmapFromImageBits(void* bits, int width, int height, int stride, PixelFormat format)
{
    // Only null and zero are refused here; negative sizes or strides go on to the Bitmap
    // constructor.
    if (!bits || !width || !height || !stride || !format) return nullptr;
    return KeepIfOk(new Bitmap(bits, width, height, stride, format));
}

Bitmap* Gdiplus_LoadBitmapFromData(const void* data, size_t size)
{
    // QByteArray lengths are signed, so a larger size_t would turn negative in the cast below.
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<qsizetype>::max())) return nullptr;
    // Decoded pixels are the image's own, so nothing depends on the caller's bytes afterwards.
    QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    // The reader uses the buffer and the buffer uses bytes, so they are declared in that order and
    // decoding finishes before any of them is destroyed.
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
    QImageReader reader(&buffer);
    return FromReader(reader);
}

Bitmap* Gdiplus_LoadBitmapFromResourceW(void* module, const wchar_t* type, unsigned int id, int width, int height,
                                        int mode, ARGB background)
{
    (void)module;
    if (!type || !*type || id == 0) return nullptr;
    // Type "PNG" with id 12 opens ":/PNG/12".
    QFile file(QStringLiteral(":/%1/%2").arg(FromWide(type)).arg(id));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    Bitmap* picture = Gdiplus_LoadBitmapFromData(bytes.constData(), static_cast<size_t>(bytes.size()));
    // One side of -1 is enough to skip the resize, so 100 x -1 also returns the picture at its own
    // size. A failed decode leaves as null by the same line.
    if (!picture || width == -1 || height == -1) return picture;
    Bitmap* resized = Gdiplus_ResizeBitmap(picture, width, height, mode, background);
    // The resized picture is a separate bitmap, so the original is freed whether or not resizing
    // worked.
    delete picture;
    return resized;
}

Bitmap* Gdiplus_LoadBitmapFromResourceA(void* module, const char* type, int id, int width, int height, int mode,
                                        ARGB background)
{
    // Negative ids are stopped before the cast, where -1 would become 4294967295 and pass the wide
    // version's test for zero.
    if (!type || !*type || id <= 0) return nullptr;
    const std::wstring wide = Utf8ToWide(type);
    return Gdiplus_LoadBitmapFromResourceW(module, wide.c_str(), static_cast<unsigned int>(id), width, height, mode,
                                           background);
}

Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path)
{
    if (!path || !*path) return nullptr;
    const QString name = FromWide(path);
    // Folders and missing paths end here, before a reader is created.
    if (!QFileInfo(name).isFile()) return nullptr;
    // The name serves only to open the file: a PNG named "a.jpg" is still decoded as PNG.
    QImageReader reader(name);
    return FromReader(reader);
}

Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path)
{
    std::wstring wide;
    // An unconvertible path gives null, the same answer as a file that does not load.
    if (!NarrowPathToWide(path, wide)) return nullptr;
    return Gdiplus_LoadBitmapFromFileW(wide.c_str());
}

}  // extern "C"
