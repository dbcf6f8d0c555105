/*
 * Builds a Qt resource path from an id, reads the bytes and decodes them; a failure at either step
 * ends as an empty result.
 */
#include "png_resources.h"

#include "imaging/bitmap.h"
#include "imaging/gdiplus_helpers.h"

#include <QFile>

QByteArray LoadPngResource(int id)
{
    QFile file(QStringLiteral(":/PNG/%1.png").arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::unique_ptr<Gdiplus::Bitmap> LoadPngBitmap(int id)
{
    const QByteArray data = LoadPngResource(id);
    if (data.isEmpty()) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus_LoadBitmapFromData(data.constData(), static_cast<size_t>(data.size())));
    // A bitmap object can exist without having decoded, so it is dropped here.
    if (bitmap && !Gdiplus_BitmapOK(bitmap.get())) bitmap.reset();
    return bitmap;
}
