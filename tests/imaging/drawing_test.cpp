// Fills, outlines, pictures and text on a drawing surface.
#include "imaging/graphics.h"
#include "imaging_test_support.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Gdiplus;

namespace {

// A transparent canvas with a surface over it.
class Canvas {
public:
    Canvas(int w, int h) : m_bitmap(w, h, PixelFormat32bppARGB), m_graphics(&m_bitmap) {}
    Graphics* G() { return &m_graphics; }
    uint32_t At(int x, int y) { return m_bitmap.Image().pixel(x, y); }
    // Counts pixels whose alpha is not zero. This works as a measure of what was drawn because the
    // canvas starts fully transparent; drawing with alpha 0 leaves the count unchanged.
    int Painted()
    {
        int n = 0;
        for (int y = 0; y < m_bitmap.GetHeight(); ++y)
            for (int x = 0; x < m_bitmap.GetWidth(); ++x) n += qAlpha(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    // The surface draws into this bitmap through a pointer, so the bitmap must be declared first:
    // members are built in order of declaration and destroyed in reverse, which keeps the bitmap
    // alive for as long as the surface.
    Bitmap m_bitmap;
    Graphics m_graphics;
};

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kBlue = 0xFF0000FF;

class DrawRectTest : public ::testing::TestWithParam<int> {};

// The stroke lies inside the rectangle: a ring as wide as the pen, nothing outside or inside it.
TEST_P(DrawRectTest, OutlineStaysInsideTheRectangle)
{
    const int pen = GetParam();
    Canvas canvas(16, 16);
    // Right and bottom are exclusive, so this is 12 x 10 pixels. A pen of 3 leaves a hole of 6 x
    // 4: columns 5 to 10 and rows 6 to 9.
    const HxRect rect{2, 3, 14, 13};
    ASSERT_EQ(Gdiplus_DrawRect(canvas.G(), &rect, kRed, float(pen)), 1);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            const bool ring = inside && (x < rect.left + pen || x >= rect.right - pen || y < rect.top + pen ||
                                         y >= rect.bottom - pen);
            // The comparison is exact, so an outline smoothed at its edges, or shifted by half a
            // pixel, fails here as surely as one in the wrong place.
            EXPECT_EQ(canvas.At(x, y), ring ? kRed : 0u) << "pen " << pen << " at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PenWidths, DrawRectTest, ::testing::Values(1, 2, 3));

TEST(Fill, RectanglesAndAlternatePolygons)
{
    Canvas canvas(10, 10);
    const HxRect rect{1, 2, 4, 5};
    ASSERT_EQ(Gdiplus_FillRect2(canvas.G(), &rect, kBlue), 1);
    // (4 - 1) * (5 - 2) = 9 pixels, which shows that the right and bottom edges are not painted.
    // The pixel at (4, 4) below checks the same thing for the first column past the right edge.
    EXPECT_EQ(canvas.Painted(), 9);
    EXPECT_EQ(canvas.At(1, 2), kBlue);
    EXPECT_EQ(canvas.At(3, 4), kBlue);
    EXPECT_EQ(canvas.At(4, 4), 0u);

    // One polygon running twice around the same square: alternate fill leaves the inner one empty.
    Canvas poly(40, 40);
    // Both squares run in the same direction, so the middle is wound twice. A winding fill would
    // paint it; alternate fill counts crossings, one at (5, 20) and two at (20, 20), and paints
    // odd counts alone.
    const HxPoint points[] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {0, 0}, {10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
    const SolidBrush brush(kRed);
    ASSERT_EQ(Gdiplus_FillPolygon(poly.G(), points, 10, &brush), 1);
    EXPECT_EQ(poly.At(5, 20), kRed);
    EXPECT_EQ(poly.At(20, 20), 0u);
    EXPECT_EQ(Gdiplus_FillPolygon(poly.G(), points, 0, &brush), 0);
    EXPECT_EQ(Gdiplus_FillRect(poly.G(), &rect, nullptr), 0);
    EXPECT_EQ(Gdiplus_FillRect2(nullptr, &rect, kRed), 0);
}

// One pixel is probed per case. The destination has exclusive right and bottom edges, and an
// expected value of 0 means that the pixel must stay untouched.
struct PlaceCase {
    const char* name;
    int mode;
    HxRect dest;
    int x, y;
    uint32_t expected;
    bool blended = false;  // scaled across the colour edge: opaque and mostly the expected colour
};

class DrawBitmapTest : public ::testing::TestWithParam<PlaceCase> {};

// A 2 x 1 picture, red | blue, drawn into parts of an 8 x 8 canvas.
TEST_P(DrawBitmapTest, PlacesByMode)
{
    const PlaceCase& c = GetParam();
    Canvas canvas(8, 8);
    BitmapPtr picture = MakeArgb(2, 1, {kRed, kBlue});
    ASSERT_EQ(Gdiplus_DrawBitmap(canvas.G(), &c.dest, picture.get(), nullptr, c.mode), 1);
    const uint32_t got = canvas.At(c.x, c.y);
    if (!c.blended) {
        EXPECT_EQ(got, c.expected) << std::hex << got;
        return;
    }
    EXPECT_EQ(qAlpha(got), 255) << std::hex << got;
    // More than four times the other channel means over four fifths of the two together. That
    // tolerates some bleeding from the neighbouring colour without fixing exact values that depend
    // on the scaling filter.
    if (c.expected == kRed) EXPECT_GT(qRed(got), 4 * qBlue(got)) << std::hex << got;
    else EXPECT_GT(qBlue(got), 4 * qRed(got)) << std::hex << got;
}

// Mode 1 fits the picture: 2 x 1 scaled by 4 is 8 x 4, centred on rows 2 to 5, so row 0 stays
// clear. Mode 0 covers: scaled by 8 it is 16 x 8 and the sides are cut off. Mode 2 tiles from the
// destination's corner: with left at 3, column 3 is red and column 4 blue. Mode 3 keeps the size
// and centres it: (8 - 2) / 2 = 3 gives columns 3 and 4. Mode 7, outside these, stretches to the
// whole destination.
INSTANTIATE_TEST_SUITE_P(
    Modes, DrawBitmapTest,
    ::testing::Values(PlaceCase{"fit_leaves_bands", 1, {0, 0, 8, 8}, 1, 0, 0u},
                      PlaceCase{"fit_left_half", 1, {0, 0, 8, 8}, 1, 3, kRed},
                      PlaceCase{"fit_right_half", 1, {0, 0, 8, 8}, 6, 4, kBlue},
                      PlaceCase{"cover_fills_top", 0, {0, 0, 8, 8}, 1, 0, kRed, true},
                      PlaceCase{"cover_right", 0, {0, 0, 8, 8}, 7, 7, kBlue, true},
                      PlaceCase{"cover_stays_in_dest", 0, {0, 0, 8, 4}, 0, 5, 0u},
                      PlaceCase{"tiles_repeat", 2, {0, 0, 5, 2}, 2, 1, kRed},
                      PlaceCase{"tiles_clip_to_dest", 2, {0, 0, 5, 2}, 5, 0, 0u},
                      PlaceCase{"tiles_start_at_dest", 2, {3, 2, 8, 4}, 4, 3, kBlue},
                      PlaceCase{"tiles_leave_the_rest", 2, {3, 2, 8, 4}, 2, 3, 0u},
                      PlaceCase{"own_size_centred", 3, {0, 0, 8, 8}, 3, 4, kRed},
                      PlaceCase{"own_size_centred_blue", 3, {0, 0, 8, 8}, 4, 4, kBlue},
                      PlaceCase{"own_size_nothing_else", 3, {0, 0, 8, 8}, 2, 4, 0u},
                      PlaceCase{"stretched", 7, {0, 0, 8, 8}, 0, 7, kRed},
                      PlaceCase{"stretched_blue", 7, {0, 0, 8, 8}, 7, 0, kBlue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawBitmap, SourceRectangleAndMissingArguments)
{
    Canvas canvas(4, 4);
    BitmapPtr picture = MakeArgb(2, 1, {kRed, kBlue});
    const HxRect dest{0, 0, 4, 4};
    // Selects the second column of the picture. With a mode that stretches, both opposite corners
    // must then be pure blue, so no red may leak in from outside the source rectangle.
    const HxRect blueHalf{1, 0, 2, 1};
    ASSERT_EQ(Gdiplus_DrawBitmap(canvas.G(), &dest, picture.get(), &blueHalf, 9), 1);
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    EXPECT_EQ(canvas.At(3, 3), kBlue);
    EXPECT_EQ(Gdiplus_DrawBitmap(canvas.G(), &dest, nullptr, nullptr, 0), 0);
    EXPECT_EQ(Gdiplus_DrawBitmap(nullptr, &dest, picture.get(), nullptr, 0), 0);
    EXPECT_EQ(Gdiplus_DrawBitmap(canvas.G(), nullptr, picture.get(), nullptr, 0), 0);
}

TEST(DrawAlphaBitmap, ScalesAlphaBy256ths)
{
    struct Case {
        int alpha;
        int stretch;
        int x, y;
        int expectedAlpha;  // +-2
    };
    const Case cases[] = {{128, 1, 0, 0, 128}, {255, 1, 7, 7, 254}, {0, 1, 3, 3, 0}, {128, 0, 3, 3, 128}, {128, 0, 0, 0, 0}, {300, 1, 1, 1, 254}};
    BitmapPtr picture = MakeFilled(2, 2, kRed);
    for (const Case& c : cases) {
        Canvas canvas(8, 8);
        const HxRect dest{0, 0, 8, 8};
        ASSERT_EQ(Gdiplus_DrawAlphaBitmap(canvas.G(), &dest, picture.get(), nullptr, c.stretch, c.alpha), 1);
        EXPECT_NEAR(qAlpha(canvas.At(c.x, c.y)), c.expectedAlpha, 2) << c.alpha << " stretch " << c.stretch;
    }
}

TEST(Graphics, PaletteBitmapsCannotBeDrawnOn)
{
    Bitmap indexed(4, 4, PixelFormat8bppIndexed);
    Graphics graphics(&indexed);
    // A constructor has no result to return, so the refusal is kept as the surface's status. The
    // surface can still be passed on, and the fill below must then report 0 instead of drawing.
    EXPECT_EQ(graphics.GetLastStatus(), InvalidParameter);
    const HxRect rect{0, 0, 2, 2};
    EXPECT_EQ(Gdiplus_FillRect2(&graphics, &rect, kRed), 0);
}

TEST(StringFormat, RightToLeftLanguages)
{
    const struct {
        unsigned int lang;
        // The low 16 bits decide: 0x00010401 counts as 0x0401. They are compared as a whole, since
        // 0x0C01 has the same low byte as 0x0401 and still gives 0.
        int flags;
    } cases[] = {{0x0401, 1}, {0x040D, 1}, {0x00010401, 1}, {0x0409, 0}, {0x0804, 0}, {0x0C01, 0}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Gdiplus_GetStringFormat(c.lang), c.flags) << std::hex << c.lang;
}

// Gives the expected size independently of the function under test. The device matters because it
// supplies the dpi that turns points into pixels; without wrapping, the text is measured as a
// single line.
QSizeF Measure(const wchar_t* text, int points, QPaintDevice* device)
{
    const Font font(L"DejaVu Sans", float(points));
    return QFontMetricsF(font.QtFont(), device).size(0, QString::fromWCharArray(text));
}

TEST(CalcFontSize, LargestSizeThatFits)
{
    Canvas canvas(4, 4);
    QImage device(1, 1, QImage::Format_ARGB32);
    const wchar_t* text = L"Range 3.5 m";
    const QSizeF at12 = Measure(text, 12, &device);
    // Cutting off the fraction and adding 1 makes the box slightly larger than the text at 12
    // points, so 12 is sure to fit and is the least acceptable answer.
    const int w = int(at12.width()) + 1;
    const int h = int(at12.height()) + 1;
    const int size = Gdiplus_CalcFontSize(canvas.G(), text, w, h, L"DejaVu Sans", 40, 0, nullptr);
    ASSERT_GE(size, 12);
    // Staying under the limit of 40 shows that the box stopped the search, which the check of size
    // + 1 below relies on.
    ASSERT_LT(size, 40);
    const QSizeF fits = Measure(text, size, &device);
    const QSizeF tooBig = Measure(text, size + 1, &device);
    EXPECT_TRUE(fits.width() <= w && fits.height() <= h);
    EXPECT_FALSE(tooBig.width() <= w && tooBig.height() <= h);

    // In a box that is far too large, the limit itself is the answer. The next two calls give 0:
    // when not even the smallest size fits, and when the limit is 0.
    EXPECT_EQ(Gdiplus_CalcFontSize(canvas.G(), text, 100000, 100000, L"DejaVu Sans", 9, 0, nullptr), 9);
    EXPECT_EQ(Gdiplus_CalcFontSize(canvas.G(), text, 1, 1, L"DejaVu Sans", 30, 0, nullptr), 0);
    EXPECT_EQ(Gdiplus_CalcFontSize(canvas.G(), text, 1000, 1000, L"DejaVu Sans", 0, 0, nullptr), 0);
    // Without a surface the size is measured at 96 dpi; a missing face falls back.
    EXPECT_EQ(Gdiplus_CalcFontSize(nullptr, text, w, h, L"DejaVu Sans", 40, 0, nullptr), size);
    EXPECT_GT(Gdiplus_CalcFontSize(nullptr, L"黑体", 200, 200, L"黑体", 20, 1, nullptr), 0);
}

TEST(DrawText, DrawsInsideTheLayoutOnly)
{
    Canvas canvas(120, 40);
    // The last two numbers are width and height, unlike the edges in HxRect, so the layout ends
    // before column 110 and row 35.
    const RectF layout{10, 5, 100, 30};
    const Font font(L"DejaVu Sans", 12);
    StringFormat format;
    format.SetAlignment(StringAlignmentCenter);
    format.SetLineAlignment(StringAlignmentCenter);
    ASSERT_EQ(Gdiplus_DrawText(canvas.G(), L"HX8K", &layout, kBlue, &format, &font), 1);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool in = x >= 10 && x < 110 && y >= 5 && y < 35;
            if (qAlpha(canvas.At(x, y))) (in ? inside : outside)++;
        }
    // The threshold is low because the exact number of pixels depends on how the font is rendered.
    // Nothing may spill outside, not even a faint smoothed edge.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(Gdiplus_DrawText(canvas.G(), L"", &layout, kBlue, nullptr, nullptr), 0);
    EXPECT_EQ(Gdiplus_DrawText(nullptr, L"x", &layout, kBlue, nullptr, nullptr), 0);
    EXPECT_EQ(Gdiplus_DrawText(canvas.G(), L"x", nullptr, kBlue, nullptr, nullptr), 0);
}

// Rectangles of extreme ints: the sides are worked out without int overflow.
TEST(ExtremeRects, FillsCoverTheSurfaceAndOutlinesKeepToTheirEdges)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        HxRect rect;
        int drawn;  // result of the fill and the outline: 0 for an empty rectangle
        int filled;  // pixels painted by the fill
        int edge;  // -1: a 1-pixel outline paints nothing; else only row and column edge (0 or 3)
    } cases[] = {
        {{kMin, kMin, kMax, kMax}, 1, 16, -1},
        {{0, 0, kMax, kMax}, 1, 16, 0},
        {{kMin, kMin, 4, 4}, 1, 16, 3},
        {{kMax, kMax, kMax, kMax}, 0, 0, -1},
        {{kMax, kMax, kMin, kMin}, 0, 0, -1},  // inverted: empty, not turned round
        {{3, 3, 1, 1}, 0, 0, -1},
    };
    BitmapPtr picture = MakeFilled(2, 2, kRed);
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.rect.left) + "," + std::to_string(c.rect.right);
        Canvas fill(4, 4);
        EXPECT_EQ(Gdiplus_FillRect2(fill.G(), &c.rect, kBlue), c.drawn) << where;
        EXPECT_EQ(fill.Painted(), c.filled) << where;
        Canvas outline(4, 4);
        EXPECT_EQ(Gdiplus_DrawRect(outline.G(), &c.rect, kBlue, 1.0f), c.drawn) << where;
        if (c.edge < 0) {
            EXPECT_EQ(outline.Painted(), 0) << where;
        } else {
            EXPECT_GT(outline.Painted(), 0) << where;
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    if (qAlpha(outline.At(x, y))) {
                        EXPECT_TRUE(x == c.edge || y == c.edge) << where << " " << x << "," << y;
                    }
                }
            }
        }
        Canvas pictures(4, 4);
        for (int mode = 0; mode < 4; ++mode) Gdiplus_DrawBitmap(pictures.G(), &c.rect, picture.get(), &c.rect, mode);
        Gdiplus_DrawAlphaBitmap(pictures.G(), &c.rect, picture.get(), nullptr, 0, 128);
    }
}

}  // namespace
