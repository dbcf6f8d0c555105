// Arbitrary bytes as a picture file: decoding and then the usual work on whatever decodes
// must never crash or touch memory it does not own.
#include "imaging/bitmap.h"
#include "imaging/gdiplus_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Decoders report every broken file; thousands of those lines are only noise here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    QImage image(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgba(x * 30, y * 50, 90, 40 * y + 50));
    for (const char* format : {"png", "bmp", "jpeg", "tiff"}) {
        if (!QImageWriter::supportedImageFormats().contains(format)) continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (QImageWriter(&buffer, format).write(image)) seeds->emplace_back(bytes.begin(), bytes.end());
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures that claim to be huge only spend the time budget on allocation.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer probe(&bytes);
    probe.open(QIODevice::ReadOnly);
    const QSize claimed = QImageReader(&probe).size();
    if (qint64(claimed.width()) * claimed.height() > (1 << 18)) return 0;

    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus_LoadBitmapFromData(data, size));
    if (!picture) return 0;
    std::unique_ptr<Gdiplus::Bitmap> grey(Gdiplus_Gray(picture.get()));
    std::unique_ptr<Gdiplus::Bitmap> small(Gdiplus_ResizeBitmap(picture.get(), 16, 16, 1, 0xFF000000));
    std::unique_ptr<HxDib> dib(Gdiplus_GetHBitmap(picture.get(), 0xFFFFFFFF, 1));
    std::unique_ptr<QRegion> region(Gdiplus_CreateRgnFromBitmap(small ? small.get() : picture.get(), 128));
    std::vector<uint8_t> pixels(16 * 16 * 4);
    const HxRect corner{0, 0, 16, 16};
    Gdiplus_GetBitmapBuffer(picture.get(), &corner, Gdiplus::PixelFormat32bppARGB, pixels.data(), 16 * 4);
    Gdiplus_SetBitmapAlpha(picture.get(), nullptr, 255, 0, 127);
    return 0;
}
