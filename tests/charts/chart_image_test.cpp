#include "chart_image.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(ChartImage, ResizeModes)
{
    QImage src(200, 100, QImage::Format_ARGB32);
    src.fill(Qt::red);
    struct Case {
        int w, h, mode;
        QSize expected;  // invalid: no picture
    };
    const Case cases[] = {
        {100, 100, 0, {100, 100}}, {100, 100, 1, {100, 50}}, {100, 100, 2, {200, 100}}, {100, 100, 3, {100, 50}},
        {100, 100, 4, {200, 100}}, {100, 100, 5, {}},        {0, 100, 0, {}},           {100, -1, 1, {}},
    };
    for (const auto& c : cases) {
        const QImage out = ChartResizeImage(src, c.w, c.h, c.mode, 0);
        if (!c.expected.isValid()) {
            EXPECT_TRUE(out.isNull()) << c.mode;
            continue;
        }
        EXPECT_EQ(out.size(), c.expected) << c.mode;
        EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), 0xFFFF0000u) << c.mode;
    }
    EXPECT_TRUE(ChartResizeImage(QImage(), 10, 10, 0, 0).isNull());
}

TEST(ChartImage, GreyKeepsAlpha)
{
    struct Case {
        QRgb in;
        QRgb out;
    };
    const Case cases[] = {
        {qRgba(255, 0, 0, 128), qRgba(76, 76, 76, 128)},
        {qRgba(0, 255, 0, 255), qRgba(149, 149, 149, 255)},
        {qRgba(255, 255, 255, 10), qRgba(255, 255, 255, 10)},
    };
    for (const auto& c : cases) {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, c.in);
        EXPECT_EQ(ChartGrayImage(img).pixel(0, 0), c.out);
    }
}

TEST(ChartImage, FontSizeFitsTheBox)
{
    QImage device(1, 1, QImage::Format_RGB32);
    const QString text = QStringLiteral("Range VS Time");
    const int big = ChartCalcFontSize(&device, text, 400, 100, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft);
    const int small = ChartCalcFontSize(&device, text, 80, 100, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft);
    EXPECT_EQ(big, 30);
    EXPECT_GT(small, 0);
    EXPECT_LT(small, big);
    EXPECT_EQ(ChartCalcFontSize(&device, text, 1, 1, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft), 0);
}
