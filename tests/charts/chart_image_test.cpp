/*
 * Checks the picture and font helpers against known results: resizing to a box by mode, greying,
 * and the search for a text size that fits. The picture cases use images built in memory with
 * known pixels. The text cases measure against a one-pixel image, which supplies a resolution
 * without a window. The last test depends on the installed fonts and skips itself where they can't
 * show a fallback.
 */
#include "chart_image.h"
#include "chart_text.h"

#include <QFontDatabase>
#include <QFontInfo>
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
    // Mode 0 stretches to the box. For this 2:1 source, modes 1 and 3 give 100 x 50, inside the
    // box, and modes 2 and 4 give 200 x 100, wider than it.
    const Case cases[] = {
        {100, 100, 0, {100, 100}}, {100, 100, 1, {100, 50}}, {100, 100, 2, {200, 100}}, {100, 100, 3, {100, 50}},
        {100, 100, 4, {200, 100}}, {100, 100, 5, {}},        {0, 100, 0, {}},           {100, -1, 1, {}},
    };
    for (const auto& c : cases) {
        const QImage out = ChartResizeImage(src, c.w, c.h, c.mode, 0);
        // A default QSize is -1 by -1, hence invalid. The continue keeps the pixel check away from
        // a null image.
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
    // Red gives 0.299 x 255 = 76.2 and green 0.587 x 255 = 149.7, expected as 76 and 149: the
    // fraction is dropped, not rounded.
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
    // 30 is the size to start from and the upper limit, so a roomy box returns it unchanged.
    const int big = ChartCalcFontSize(&device, text, 400, 100, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft);
    const int small = ChartCalcFontSize(&device, text, 80, 100, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft);
    EXPECT_EQ(big, 30);
    EXPECT_GT(small, 0);
    EXPECT_LT(small, big);
    // 0 reports that no size fits.
    EXPECT_EQ(ChartCalcFontSize(&device, text, 1, 1, QStringLiteral("黑体"), 30, 0, Qt::AlignLeft), 0);
}

// The interface face is rarely installed outside Chinese Windows; Chinese chart texts must
// still come out in a CJK face rather than as boxes or in a Latin face's fallback.
TEST(ChartFont, InterfaceFaceFallsBackToAnInstalledCjkFace)
{
    const QString face = QStringLiteral("黑体");
    const QStringList families = QFontDatabase::families();
    if (families.contains(face)) GTEST_SKIP() << "the face itself is installed";
    const QStringList cjk = {QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                             QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback")};
    bool haveCjk = false;
    for (const QString& f : cjk) haveCjk = haveCjk || families.contains(f);
    if (!haveCjk) GTEST_SKIP() << "no CJK face installed";
    for (double size : {8.0, 15.0}) {
        // QFontInfo gives the face really used, where QFont::family() would repeat the one asked
        // for.
        const QString used = QFontInfo(ChartFont(face, size)).family();
        EXPECT_TRUE(cjk.contains(used)) << used.toStdString();
    }
    // The font-size fit measures in the same face.
    QImage probe(1, 1, QImage::Format_RGB32);
    EXPECT_GT(ChartCalcFontSize(&probe, QStringLiteral("运动信息"), 200, 40, face, 20, 0, 0), 0);
}
