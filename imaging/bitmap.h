// Our bitmap object: a picture in one pixel format plus the status of the last operation on it.
#pragma once

#include "gdiplus_types.h"

#include <QImage>

namespace Gdiplus {

class Bitmap {
public:
    // A blank picture. Fails (status InvalidParameter or OutOfMemory, no pixels) for sizes of
    // 0 or less, formats we have no layout for and pictures too big to allocate.
    Bitmap(int width, int height, PixelFormat format);
    // Over caller memory (not copied; it must outlive the bitmap and rows are stride apart).
    Bitmap(void* bits, int width, int height, int stride, PixelFormat format);
    // Takes a picture already in format's layout (see hx_imaging::QtFormatFor).
    Bitmap(QImage image, PixelFormat format);

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    PixelFormat GetPixelFormat() const { return m_format; }
    bool HasPixels() const { return !m_image.isNull(); }

    // The last status, which is then cleared.
    Status GetLastStatus();
    // Records the result of an operation; returns it.
    Status SetStatus(Status status);

    const QImage& Image() const { return m_image; }
    // For writing pixels in place; keep no other QImage sharing it, or the writes detach.
    QImage& MutableImage() { return m_image; }

private:
    QImage m_image;
    PixelFormat m_format;
    Status m_status = Ok;
};

}  // namespace Gdiplus
