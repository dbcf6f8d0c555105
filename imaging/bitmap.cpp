/*
 * Sets up bitmaps over blank, caller-owned or ready-made pixels and reports failure through a
 * stored status. A constructor that refuses its input leaves the image null, so callers check the
 * status or HasPixels before use. Reading the status with GetLastStatus resets it to Ok, so a
 * second read no longer shows the failure.
 */
#include "bitmap.h"

#include "pixel_formats.h"

#include <cstdint>
#include <utility>

namespace Gdiplus {

Bitmap::Bitmap(int width, int height, PixelFormat format) : m_format(format)
{
    if (width <= 0 || height <= 0 || hx_imaging::QtFormatFor(format) == QImage::Format_Invalid) {
        m_status = InvalidParameter;
        return;
    }
    m_image = hx_imaging::MakeBlank(width, height, format);
    if (m_image.isNull()) m_status = OutOfMemory;
}

Bitmap::Bitmap(void* bits, int width, int height, int stride, PixelFormat format) : m_format(format)
{
    const QImage::Format qt = hx_imaging::QtFormatFor(format);
    const int bpp = GetPixelFormatSize(format);
    const bool aligned = reinterpret_cast<uintptr_t>(bits) % 4 == 0;
    // QImage needs writable outside memory to start on a 4-byte boundary and rows to be a multiple
    // of 4 bytes. The last test rounds pixel bits up to bytes: 10 pixels of 1 bit need 2 bytes, so
    // a stride of 4 passes. A negative stride fails it.
    if (!bits || width <= 0 || height <= 0 || qt == QImage::Format_Invalid || stride % 4 != 0 || !aligned ||
        stride < (qsizetype(width) * bpp + 7) / 8) {
        m_status = InvalidParameter;
        return;
    }
    m_image = QImage(static_cast<uchar*>(bits), width, height, stride, qt);
    if (m_image.isNull()) {
        m_status = InvalidParameter;
        return;
    }
    // A QImage over outside memory starts without a colour table, so it gets the one a blank
    // bitmap has.
    if (format == PixelFormat8bppIndexed || format == PixelFormat1bppIndexed) {
        const QImage blank = hx_imaging::MakeBlank(1, 1, format);
        m_image.setColorTable(blank.colorTable());
    }
}

Bitmap::Bitmap(QImage image, PixelFormat format) : m_image(std::move(image)), m_format(format)
{
    if (m_image.isNull()) m_status = InvalidParameter;
}

Status Bitmap::GetLastStatus()
{
    const Status status = m_status;
    m_status = Ok;
    return status;
}

Status Bitmap::SetStatus(Status status)
{
    m_status = status;
    return status;
}

}  // namespace Gdiplus
