// The program's PNG pictures by resource id (191 ... in resources/pictures).
#pragma once

#include <QByteArray>

#include <memory>

namespace Gdiplus {
class Bitmap;
}

// The PNG file of a resource id; empty when there is none.
QByteArray LoadPngResource(int id);
// The picture of a resource id, or null when it is missing or does not decode.
std::unique_ptr<Gdiplus::Bitmap> LoadPngBitmap(int id);
