// Stretched, resized, fitted and cut copies.
#include "imaging_test_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Gdiplus;

namespace {

struct ResizeCase {
    int sw, sh, w, h, mode;
    // Only a zero width is tested for, and it stands for a null result.
    int rw, rh;  // 0 x 0: none
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, ResultSize)
{
    const ResizeCase& c = GetParam();
    BitmapPtr source = MakeFilled(c.sw, c.sh, 0xFF808080);
    BitmapPtr result(Gdiplus_ResizeBitmap(source.get(), c.w, c.h, c.mode, 0));
    if (c.rw == 0) {
        EXPECT_EQ(result, nullptr);
        // Leaves here because the checks below would dereference the null result.
        return;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetWidth(), c.rw);
    EXPECT_EQ(result->GetHeight(), c.rh);
    EXPECT_EQ(result->GetPixelFormat(), PixelFormat32bppARGB);
}

// Mode 0 takes the size as given. Mode 1 fits inside it: 200 x 100 in 100 x 100 scales by 0.5 to
// 100 x 50. Mode 2 covers it with the larger ratio. Mode 3 follows the width and mode 4 the
// height, and other modes give none. Fractions are dropped: 3 * 7 / 10 = 2.1 becomes 2, and 3 / 70
// becomes 0. In the last two cases the height would be 6442450941, which wraps to a plausible
// 2147483645, and 4294967294, which wraps to -2.
INSTANTIATE_TEST_SUITE_P(Modes, ResizeTest,
                         ::testing::Values(ResizeCase{200, 100, 100, 100, 0, 100, 100},
                                           ResizeCase{200, 100, 100, 100, 1, 100, 50},
                                           ResizeCase{200, 100, 100, 100, 2, 200, 100},
                                           ResizeCase{200, 100, 100, 100, 3, 100, 50},
                                           ResizeCase{200, 100, 100, 100, 4, 200, 100},
                                           ResizeCase{200, 100, 100, 100, 5, 0, 0},
                                           ResizeCase{200, 100, 100, 100, -1, 0, 0},
                                           ResizeCase{200, 100, 0, 100, 0, 0, 0},
                                           ResizeCase{200, 100, 100, -5, 1, 0, 0},
                                           // whole ratios keep their pixels: 3 x 30 by 1/3 is 1 x 10
                                           ResizeCase{3, 30, 1, 100, 1, 1, 10},
                                           ResizeCase{10, 3, 7, 100, 3, 7, 2},
                                           // a side that truncates to nothing gives none
                                           ResizeCase{3, 70, 100, 1, 1, 0, 0},
                                           // a side beyond an int gives none, not a wrapped size
                                           ResizeCase{1, 3, 2147483647, 1, 3, 0, 0},
                                           ResizeCase{1, 2, 2147483647, 1, 3, 0, 0}));

TEST(ResizeBitmap, DrawsThePictureOverTheBackground)
{
    BitmapPtr source = MakeArgb(2, 1, {0xFFFF0000, 0x00000000});
    BitmapPtr result(Gdiplus_ResizeBitmap(source.get(), 8, 4, 0, 0xFF00FF00));
    ASSERT_TRUE(result);
    // The two source pixels meet at column 4 of the result. The corners lie far from that seam,
    // where smoothing could mix red with the background.
    EXPECT_EQ(PixelAt(*result, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*result, 7, 3), 0xFF00FF00u);
    EXPECT_EQ(Gdiplus_ResizeBitmap(nullptr, 8, 4, 0, 0), nullptr);
}

// Each case names pixels of the 300 x 100 red | green | blue picture scaled by the mode.
struct DisposeCase {
    const char* name;
    int w, h, mode;
    // As in ResizeCase, a zero width stands for a null result.
    int rw, rh;
    int x, y;
    uint32_t expected;
};

class DisposeTest : public ::testing::TestWithParam<DisposeCase> {};

TEST_P(DisposeTest, PlacesThePicture)
{
    const DisposeCase& c = GetParam();
    BitmapPtr source = MakeThirds();
    BitmapPtr result(Gdiplus_DisposeBitmapByMode(source.get(), c.w, c.h, c.mode, 0xFF101010));
    if (c.rw == 0) {
        EXPECT_EQ(result, nullptr);
        return;
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetWidth(), c.rw);
    EXPECT_EQ(result->GetHeight(), c.rh);
    EXPECT_EQ(PixelAt(*result, c.x, c.y), c.expected) << std::hex << PixelAt(*result, c.x, c.y);
}

// Cropping to 10 x 10 keeps the middle 100 x 100 square, exactly the green third, while 30 x 5
// keeps the full width and so starts red. Tiles repeat every 300 columns: 350 falls on column 50
// (red) and 450 on column 150 (green). Centring does not scale. A 10 x 10 target shows columns 145
// to 154, and a 400 x 200 one puts the picture at (50, 50), so (10, 10) is background and (60, 60)
// is red.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisposeTest,
    ::testing::Values(DisposeCase{"crop_keeps_centre_left", 10, 10, 0, 10, 10, 0, 0, 0xFF00FF00},
                      DisposeCase{"crop_keeps_centre_right", 10, 10, 0, 10, 10, 9, 9, 0xFF00FF00},
                      DisposeCase{"crop_wide_target", 30, 5, 0, 30, 5, 0, 2, 0xFFFF0000},
                      DisposeCase{"fit_like_resize", 30, 30, 1, 30, 10, 29, 5, 0xFF0000FF},
                      DisposeCase{"tiles_repeat", 700, 150, 2, 700, 150, 350, 120, 0xFFFF0000},
                      DisposeCase{"tiles_second_row", 700, 150, 2, 700, 150, 450, 120, 0xFF00FF00},
                      DisposeCase{"centred_larger_shows_centre", 10, 10, 3, 10, 10, 0, 0, 0xFF00FF00},
                      DisposeCase{"centred_smaller_on_background", 400, 200, 3, 400, 200, 10, 10, 0xFF101010},
                      DisposeCase{"centred_smaller_picture", 400, 200, 3, 400, 200, 60, 60, 0xFFFF0000},
                      DisposeCase{"stretched", 30, 30, 4, 30, 30, 0, 29, 0xFFFF0000},
                      DisposeCase{"unknown_mode", 30, 30, 5, 0, 0, 0, 0, 0},
                      DisposeCase{"no_size", 0, 30, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StretchBitmap, FillsTheWholeSize)
{
    BitmapPtr source = MakeThirds();
    // Each third shrinks from 100 columns to 10, so columns 0, 15 and 29 lie in red, green and
    // blue. The ratio is not kept, as the height goes from 100 to 3.
    BitmapPtr result(Gdiplus_StretchBitmap(source.get(), 30, 3));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetWidth(), 30);
    EXPECT_EQ(PixelAt(*result, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(*result, 15, 2), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*result, 29, 1), 0xFF0000FFu);
    EXPECT_EQ(Gdiplus_StretchBitmap(source.get(), 0, 3), nullptr);
    EXPECT_EQ(Gdiplus_StretchBitmap(source.get(), 3, -1), nullptr);
    EXPECT_EQ(Gdiplus_StretchBitmap(nullptr, 3, 3), nullptr);
}

TEST(GetBitmapFromBitmap, ScalesThePartToTheOutputSize)
{
    BitmapPtr source = MakeThirds();
    const HxSize small{10, 5};
    // Columns 100 to 199 are the green third. Its opposite corners must be pure green, so the
    // neighbouring thirds may not bleed in when the part is scaled.
    BitmapPtr part(Gdiplus_GetBitmapFromBitmap(source.get(), 100, 0, 100, 100, &small));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->GetWidth(), 10);
    EXPECT_EQ(part->GetHeight(), 5);
    EXPECT_EQ(PixelAt(*part, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*part, 9, 4), 0xFF00FF00u);

    const HxRect lastThird{200, 0, 300, 100};
    // Without an output size the part keeps its own, here 300 - 200 = 100 columns, as the right
    // edge is exclusive.
    BitmapPtr byRect(Gdiplus_GetBitmapFromBitmapByRect(source.get(), &lastThird, nullptr));
    ASSERT_TRUE(byRect);
    EXPECT_EQ(byRect->GetWidth(), 100);
    EXPECT_EQ(PixelAt(*byRect, 50, 50), 0xFF0000FFu);

    // A part beyond the picture stays transparent there.
    BitmapPtr beyond(Gdiplus_GetBitmapFromBitmap(source.get(), 250, 0, 100, 100, nullptr));
    ASSERT_TRUE(beyond);
    // The part starts at column 250 and the picture ends at 300. Column 10 is therefore source
    // column 260, still blue, and column 90 would be 340, where there is nothing to draw.
    EXPECT_EQ(PixelAt(*beyond, 10, 10), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(PixelAt(*beyond, 90, 10)), 0);

    EXPECT_EQ(Gdiplus_GetBitmapFromBitmap(source.get(), 0, 0, 0, 10, nullptr), nullptr);
    EXPECT_EQ(Gdiplus_GetBitmapFromBitmapByRect(source.get(), nullptr, nullptr), nullptr);

    // Sides of extreme rectangles that do not fit an int, or wrap to a small one, give none.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    // The first two have a side of 2^32 - 1, which wraps to -1. The third wraps to a width of 1
    // and would look usable. The last has plain negative sides.
    for (const HxRect& r : {HxRect{kMin, 0, kMax, 10}, HxRect{0, kMin, 10, kMax}, HxRect{kMax, 0, kMin, 10},
                            HxRect{10, 10, 0, 0}}) {
        EXPECT_EQ(Gdiplus_GetBitmapFromBitmapByRect(source.get(), &r, nullptr), nullptr) << r.left << "," << r.right;
    }
    // A small output size does not rescue a part whose own sides do not fit an int.
    const HxSize small2{2, 2};
    const HxRect huge{kMin, kMin, kMax, kMax};
    EXPECT_EQ(Gdiplus_GetBitmapFromBitmapByRect(source.get(), &huge, &small2), nullptr);
}

}  // namespace
