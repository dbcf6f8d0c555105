// Grey, format changes, copies and the pixel access functions.
#include "imaging_test_support.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

using namespace Gdiplus;

namespace {

struct GreyCase {
    const char* name;
    PixelFormat format;
    uint32_t in;  // 0xAARRGGBB
    uint32_t expected;  // 0xAARRGGBB as read back
    int tolerance = 0;  // per channel, for formats with fewer bits
};

// Compares all four bytes of the two values, alpha included, and accepts a difference equal to the
// tolerance. With tolerance 4, 0x4C against 0x48 passes and 0x4C against 0x47 fails.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    // Each byte is cast to int before subtracting, since an unsigned difference below zero would
    // wrap and std::abs could not undo it.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

class GreyTest : public ::testing::TestWithParam<GreyCase> {};

TEST_P(GreyTest, ConvertsByFormat)
{
    const GreyCase& c = GetParam();
    // The temporary from MakeArgb lives until the end of the full expression, so the raw pointer
    // is valid during the conversion. The converted bitmap is then owned by source.
    BitmapPtr source(Gdiplus_ModifyBitmapFormat(MakeArgb(1, 1, {c.in}).get(), c.format));
    ASSERT_TRUE(source);
    BitmapPtr grey(Gdiplus_Gray(source.get()));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->GetPixelFormat(), c.format);
    EXPECT_TRUE(Near(PixelAt(*grey, 0, 0), c.expected, c.tolerance)) << std::hex << PixelAt(*grey, 0, 0);
}

// The expected greys fit weights of 77, 150 and 29 over 256 with the fraction dropped. Pure red
// gives 255 * 77 / 256 = 76 (0x4C), and 10, 20, 30 give 4640 / 256 = 18 (0x12). The weights add up
// to 256, so white stays white. Alpha is kept and does not scale the colour, even when it is 0. A
// five-bit channel has levels about 8 apart, so 76 comes back as a neighbour and that case needs
// the tolerance.
INSTANTIATE_TEST_SUITE_P(
    Formats, GreyTest,
    ::testing::Values(GreyCase{"argb_half_red", PixelFormat32bppARGB, 0x80FF0000, 0x804C4C4C},
                      GreyCase{"argb_green", PixelFormat32bppARGB, 0xFF00FF00, 0xFF959595},
                      GreyCase{"argb_clear_blue", PixelFormat32bppARGB, 0x000000FF, 0x001C1C1C},
                      GreyCase{"argb_white_stays", PixelFormat32bppARGB, 0xFFFFFFFF, 0xFFFFFFFF},
                      GreyCase{"rgb24_red", PixelFormat24bppRGB, 0xFFFF0000, 0xFF4C4C4C},
                      GreyCase{"rgb32_mixed", PixelFormat32bppRGB, 0xFF0A141E, 0xFF121212},
                      GreyCase{"rgb565_red", PixelFormat16bppRGB565, 0xFFFF0000, 0xFF4C4C4C, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Greying an indexed picture must alter the colour table and leave the pixel data alone. Pixel 0
// keeps index 1, whose blue entry becomes 0x1C, and pixel 1 keeps index 0, whose red entry becomes
// 0x4C.
TEST(GreyIndexed, KeepsIndicesAndGreysThePalette)
{
    QImage image(2, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    // On an indexed image setPixel takes a table index, not a colour, so the colour table has to
    // be set first.
    image.setPixel(0, 0, 1);
    image.setPixel(1, 0, 0);
    Bitmap source(image, PixelFormat8bppIndexed);
    BitmapPtr grey(Gdiplus_Gray(&source));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->Image().pixelIndex(0, 0), 1);
    EXPECT_EQ(PixelAt(*grey, 0, 0), 0xFF1C1C1Cu);
    EXPECT_EQ(PixelAt(*grey, 1, 0), 0xFF4C4C4Cu);
    EXPECT_EQ(Gdiplus_Gray(nullptr), nullptr);
}

struct FormatCase {
    const char* name;
    uint32_t in;
    PixelFormat target;
    uint32_t expected;
};

class ModifyFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Changing format draws the picture onto the new one: alpha composes over black on opaque formats.
TEST_P(ModifyFormatTest, ConvertsAsDrawing)
{
    const FormatCase& c = GetParam();
    // Both pixels have the same value and the second one is read back, so a conversion that
    // handled the first pixel alone would fail.
    BitmapPtr source = MakeArgb(2, 1, {c.in, c.in});
    BitmapPtr converted(Gdiplus_ModifyBitmapFormat(source.get(), c.target));
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetPixelFormat(), c.target);
    EXPECT_EQ(converted->GetWidth(), 2);
    EXPECT_EQ(PixelAt(*converted, 1, 0), c.expected) << std::hex << PixelAt(*converted, 1, 0);
}

// Half-transparent red over black is 255 * 128 / 255 = 128, hence 0xFF800000 on the opaque
// formats. The premultiplied target gets the same scaled red but keeps alpha 0x80, because pixel()
// returns the stored value there. The indexed case has a single colour, which a palette can hold
// exactly.
INSTANTIATE_TEST_SUITE_P(
    Targets, ModifyFormatTest,
    ::testing::Values(FormatCase{"half_red_to_rgb32", 0x80FF0000, PixelFormat32bppRGB, 0xFF800000},
                      FormatCase{"half_red_to_rgb24", 0x80FF0000, PixelFormat24bppRGB, 0xFF800000},
                      FormatCase{"half_red_to_pargb_premultiplied", 0x80FF0000, PixelFormat32bppPARGB, 0x80800000},
                      FormatCase{"opaque_to_rgb24", 0xFF0A141E, PixelFormat24bppRGB, 0xFF0A141E},
                      FormatCase{"opaque_to_indexed", 0xFF0A141E, PixelFormat8bppIndexed, 0xFF0A141E}),
    [](const auto& info) { return std::string(info.param.name); });

// A format that cannot be produced gives null, whether it is a named one or just a number. There
// is no fallback to a neighbouring format, so callers must check the result.
TEST(ModifyFormat, UnknownFormatsAndMissingBitmapsGiveNone)
{
    BitmapPtr source = MakeArgb(1, 1, {0xFF000000});
    EXPECT_EQ(Gdiplus_ModifyBitmapFormat(source.get(), PixelFormat48bppRGB), nullptr);
    EXPECT_EQ(Gdiplus_ModifyBitmapFormat(source.get(), 0x12345), nullptr);
    EXPECT_EQ(Gdiplus_ModifyBitmapFormat(nullptr, PixelFormat32bppARGB), nullptr);
}

TEST(CreateBitmap, SizesAndFormats)
{
    BitmapPtr rgb(Gdiplus_CreateBitmap(3, 2, PixelFormat24bppRGB));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetPixelFormat(), PixelFormat24bppRGB);
    // This is the last pixel of the 3 x 2 picture. A format without alpha reads back as opaque, so
    // a new bitmap is black with alpha 0xFF.
    EXPECT_EQ(PixelAt(*rgb, 2, 1), 0xFF000000u);
    EXPECT_EQ(Gdiplus_CreateBitmap(0, 2, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_CreateBitmap(2, -1, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_CreateBitmap(2, 2, PixelFormat4bppIndexed), nullptr);
    // Each side fits an int, but 2^20 * 2^20 pixels of 4 bytes are 2^42 bytes, so the size has to
    // be worked out in more than 32 bits.
    EXPECT_EQ(Gdiplus_CreateBitmap(1 << 20, 1 << 20, PixelFormat32bppARGB), nullptr);  // too big: refused, not attempted
    BitmapPtr colour(Gdiplus_CreateColorBmp(2, 2, 0x80102030));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->GetPixelFormat(), PixelFormat32bppARGB);
    // The colour comes back unchanged, so it was stored without being multiplied by its alpha.
    EXPECT_EQ(PixelAt(*colour, 1, 1), 0x80102030u);
}

TEST(CopyBitmap, IsIndependentOfTheSourceMemory)
{
    // The loaded bitmap wraps this array without copying it, so the array must outlive it. The
    // stride of 8 is two pixels of 4 bytes, which makes pixels[1] the pixel at (1, 0).
    uint32_t pixels[4] = {0xFF112233, 0x80445566, 0x00000000, 0xFFFFFFFF};
    BitmapPtr over(Gdiplus_LoadBitmapFromImageBits(pixels, 2, 2, 8, PixelFormat32bppARGB));
    ASSERT_TRUE(over);
    EXPECT_EQ(PixelAt(*over, 1, 0), 0x80445566u);
    BitmapPtr copy(Gdiplus_CopyBitmap(over.get()));
    ASSERT_TRUE(copy);
    // Changing the array after the copy was made is what tells the two apart. Done earlier, both
    // bitmaps would show the new value.
    pixels[1] = 0xFF000000;
    EXPECT_EQ(PixelAt(*over, 1, 0), 0xFF000000u);  // the wrapping bitmap sees the caller's memory
    EXPECT_EQ(PixelAt(*copy, 1, 0), 0x80445566u);  // the copy does not
    EXPECT_EQ(copy->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(Gdiplus_CopyBitmap(nullptr), nullptr);
}

TEST(LoadBitmapFromImageBits, RefusesZeroAndMisalignedArguments)
{
    // The buffer is aligned to 4 and larger than any call here needs, so a refusal comes from the
    // arguments and not from the memory.
    alignas(4) uint8_t bits[64] = {};
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(nullptr, 2, 2, 8, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 0, 2, 8, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 2, 0, 8, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 2, 2, 0, PixelFormat32bppARGB), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 2, 2, 8, 0), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 2, 2, 6, PixelFormat24bppRGB), nullptr);  // not a multiple of 4
    // Four pixels of 4 bytes need 16 bytes a row, and the stride is only 8.
    EXPECT_EQ(Gdiplus_LoadBitmapFromImageBits(bits, 4, 2, 8, PixelFormat32bppARGB), nullptr);  // rows overlap
    // Two 24-bit pixels take 6 bytes, and 8 is the next multiple of 4. The stride of 6 above holds
    // the pixels too, yet it is refused.
    BitmapPtr rgb(Gdiplus_LoadBitmapFromImageBits(bits, 2, 2, 8, PixelFormat24bppRGB));
    EXPECT_TRUE(rgb);
}

// Copies of a 3 x 2 picture into a guarded buffer.
struct BufferCase {
    const char* name;
    HxRect rect;
    PixelFormat format;
    int stride;
    int result;
    int rows;  // rows written
    int rowBytes;  // bytes written per row
    uint32_t first;  // first pixel written (32-bit formats)
};

class GetBitmapBufferTest : public ::testing::TestWithParam<BufferCase> {};

TEST_P(GetBitmapBufferTest, CopiesClippedRows)
{
    const BufferCase& c = GetParam();
    BitmapPtr source = MakeArgb(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004, 0xFF000005, 0xFF000006});
    std::vector<uint8_t> buffer(64, 0xEE);
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(source.get(), &c.rect, c.format, buffer.data(), c.stride), c.result);
    size_t written = 0;
    for (int row = 0; row < c.rows; ++row) {
        for (int i = 0; i < c.stride; ++i) {
            const bool inRow = i < c.rowBytes;
            const uint8_t b = buffer[size_t(row) * c.stride + i];
            if (!inRow) {
                EXPECT_EQ(b, 0xEE) << "padding past the row, row " << row << " byte " << i;
            }
        }
        written = size_t(row + 1) * c.stride;
    }
    for (size_t i = written; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
    if (c.result && c.first) {
        uint32_t first = 0;
        std::memcpy(&first, buffer.data(), 4);
        EXPECT_EQ(first, c.first);
    }
    EXPECT_EQ(Gdiplus_BitmapOK(source.get()), c.result);
}

// The clipped case keeps columns 1 and 2 of row 1, which is one row of 8 bytes starting with
// 0xFF000005. With the wide stride, bytes 12 to 15 of each row stay untouched. Three 24-bit pixels
// take 9 bytes and pad to 12, and rowBytes is 12 there so the padding is not checked. Three 32-bit
// pixels need 12 bytes, so a stride of 8 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetBitmapBufferTest,
    ::testing::Values(BufferCase{"whole_argb", {0, 0, 3, 2}, PixelFormat32bppARGB, 12, 1, 2, 12, 0xFF000001},
                      BufferCase{"wide_stride", {0, 0, 3, 2}, PixelFormat32bppARGB, 16, 1, 2, 12, 0xFF000001},
                      BufferCase{"clipped", {1, 1, 10, 10}, PixelFormat32bppARGB, 8, 1, 1, 8, 0xFF000005},
                      BufferCase{"rgb24_padded", {0, 0, 3, 2}, PixelFormat24bppRGB, 12, 1, 2, 12, 0},
                      BufferCase{"stride_too_small", {0, 0, 3, 2}, PixelFormat32bppARGB, 8, 0, 0, 0, 0},
                      BufferCase{"outside", {5, 5, 9, 9}, PixelFormat32bppARGB, 12, 0, 0, 0, 0},
                      BufferCase{"unknown_format", {0, 0, 3, 2}, PixelFormat48bppRGB, 24, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetBitmapBuffer, NegativeStrideFillsBottomUp)
{
    BitmapPtr source = MakeArgb(1, 2, {0xFF0000AA, 0xFF0000BB});
    uint32_t out[2] = {};
    const HxRect all{0, 0, 1, 2};
    // With a negative stride the pointer names the place of the top row, which is the last one in
    // memory. The second row then lands 4 bytes lower, in out[0]. Passing out itself would write
    // in front of the array.
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(source.get(), &all, PixelFormat32bppARGB, &out[1], -4), 1);
    EXPECT_EQ(out[1], 0xFF0000AAu);
    EXPECT_EQ(out[0], 0xFF0000BBu);
}

TEST(SetBitmapAlpha, ChangesOnlyPixelsInRangeAndRect)
{
    uint32_t pixels[4] = {0x00102030, 0x32102030, 0x64102030, 0xFF102030};
    BitmapPtr over(Gdiplus_LoadBitmapFromImageBits(pixels, 4, 1, 16, PixelFormat32bppARGB));
    ASSERT_TRUE(over);
    // A null rectangle means the whole picture. The alphas are 0, 50, 100 and 255, so only the
    // middle two fall in the range and become 200 (0xC8). The bitmap wraps the array, so the
    // results show there directly.
    ASSERT_EQ(Gdiplus_SetBitmapAlpha(over.get(), nullptr, 200, 50, 100), 1);
    EXPECT_EQ(pixels[0], 0x00102030u);
    EXPECT_EQ(pixels[1], 0xC8102030u);  // 50 is inside the range
    EXPECT_EQ(pixels[2], 0xC8102030u);  // and so is 100
    EXPECT_EQ(pixels[3], 0xFF102030u);
    // The range now takes in every alpha, which leaves the rectangle as the only limit.
    const HxRect firstOnly{0, 0, 1, 1};
    ASSERT_EQ(Gdiplus_SetBitmapAlpha(over.get(), &firstOnly, 7, 0, 255), 1);
    EXPECT_EQ(pixels[0], 0x07102030u);
    EXPECT_EQ(pixels[3], 0xFF102030u);
    const HxRect outside{10, 10, 20, 20};
    EXPECT_EQ(Gdiplus_SetBitmapAlpha(over.get(), &outside, 7, 0, 255), 0);
    EXPECT_EQ(Gdiplus_SetBitmapAlpha(nullptr, nullptr, 7, 0, 255), 0);
}

TEST(SetBitmapAlpha, PremultipliedPicturesKeepTheirColour)
{
    BitmapPtr source(Gdiplus_ModifyBitmapFormat(MakeArgb(1, 1, {0xFFFF0000}).get(), PixelFormat32bppPARGB));
    ASSERT_TRUE(source);
    // Premultiplied colours must be rescaled together with alpha. Red 255 at alpha 128 is stored
    // as 128, giving 0x80800000. Setting the alpha byte alone would leave 0x80FF0000, a colour
    // larger than its alpha.
    ASSERT_EQ(Gdiplus_SetBitmapAlpha(source.get(), nullptr, 0x80, 0, 255), 1);
    const uint32_t raw = *reinterpret_cast<const uint32_t*>(source->Image().constBits());
    EXPECT_EQ(raw, 0x80800000u);
}

TEST(CreateRgnFromBitmap, CoversExactlyThePixelsAtOrAboveTheThreshold)
{
    // A 100 x 100 checkerboard with alphas 100 and 99: 5000 runs, more than two batches.
    QImage image(100, 100, QImage::Format_ARGB32);
    // Pixels with an odd x + y get alpha 100, half of the 10000. No two of them touch along a row,
    // so each is a run of its own.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) image.setPixel(x, y, ((x + y) % 2) ? qRgba(0, 0, 0, 100) : qRgba(0, 0, 0, 99));
    Bitmap bitmap(image, PixelFormat32bppARGB);
    std::unique_ptr<QRegion> region(Gdiplus_CreateRgnFromBitmap(&bitmap, 100));
    ASSERT_TRUE(region);
    int covered = 0;
    // The rectangles of a QRegion do not overlap, so their areas add up to the number of covered
    // pixels.
    for (const QRect& r : *region) covered += r.width() * r.height();
    EXPECT_EQ(covered, 5000);
    EXPECT_TRUE(region->contains(QPoint(1, 0)));
    EXPECT_FALSE(region->contains(QPoint(0, 0)));
    EXPECT_TRUE(region->contains(QPoint(99, 98)));

    std::unique_ptr<QRegion> all(Gdiplus_CreateRgnFromBitmap(&bitmap, 0));
    EXPECT_EQ(all->boundingRect(), QRect(0, 0, 100, 100));
    // The checkerboard region has the same bounding rectangle, so only the area proves that every
    // pixel is in.
    int area = 0;
    for (const QRect& r : *all) area += r.width() * r.height();
    EXPECT_EQ(area, 10000);
    // No alpha reaches 256, so nothing is covered. The answer is an empty region, while null is
    // kept for a missing bitmap.
    std::unique_ptr<QRegion> none(Gdiplus_CreateRgnFromBitmap(&bitmap, 256));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(Gdiplus_CreateRgnFromBitmap(nullptr, 1), nullptr);
}

TEST(GetHBitmap, BackgroundDepthAndRowOrder)
{
    BitmapPtr source = MakeArgb(2, 2, {0xFFFF0000, 0x00000000, 0xFF0000FF, 0xFF00FF00});
    const uint32_t background = 0xFF123456;
    for (int topDown : {0, 1}) {
        std::unique_ptr<HxDib> dib(Gdiplus_GetHBitmap(source.get(), background, topDown));
        ASSERT_TRUE(dib);
        // The sign of the height tells the row order: negative for top-down, positive for
        // bottom-up.
        EXPECT_EQ(dib->height, topDown ? -2 : 2);
        EXPECT_EQ(dib->bitsPerPixel, 32);
        EXPECT_EQ(dib->stride, 8);
        auto px = [&](int x, int y) {
            uint32_t v;
            // Row takes the row of the picture, whatever the order in memory, so the pixel checks
            // below are the same for both orders.
            std::memcpy(&v, dib->Row(y) + 4 * x, 4);
            return v;
        };
        EXPECT_EQ(px(0, 0), 0xFFFF0000u);
        EXPECT_EQ(px(1, 0), background);  // transparent pixel shows the background
        EXPECT_EQ(px(0, 1), 0xFF0000FFu);
        uint32_t firstInMemory;
        // The raw start of the bits does depend on the order. Bottom-up memory begins with the
        // last row, whose first pixel is blue.
        std::memcpy(&firstInMemory, dib->bits.data(), 4);
        EXPECT_EQ(firstInMemory, topDown ? 0xFFFF0000u : 0xFF0000FFu);
    }
    BitmapPtr rgb(Gdiplus_ModifyBitmapFormat(source.get(), PixelFormat24bppRGB));
    std::unique_ptr<HxDib> dib24(Gdiplus_GetHBitmap(rgb.get(), 0, 1));
    ASSERT_TRUE(dib24);
    EXPECT_EQ(dib24->bitsPerPixel, 24);
    // Two pixels of 3 bytes are 6, padded to 8 so that rows start on a multiple of 4.
    EXPECT_EQ(dib24->stride, 8);
    EXPECT_EQ(dib24->Row(1)[3 + 1], 0xFF);  // (1, 1) green, as B, G, R
    EXPECT_EQ(Gdiplus_GetHBitmap(nullptr, 0, 0), nullptr);
}

// Reading the status also clears it: the first call reports the failure and the next one reports
// success. A caller that needs the value twice must keep it. The copy is repeated before the
// last-error check because the first failure has already been consumed.
TEST(BitmapStatus, OkClearsTheLastFailure)
{
    BitmapPtr bitmap = MakeArgb(1, 1, {0});
    uint32_t out = 0;
    const HxRect outside{4, 4, 5, 5};
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), &outside, PixelFormat32bppARGB, &out, 4), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(bitmap.get()), 0);
    EXPECT_EQ(Gdiplus_BitmapOK(bitmap.get()), 1);
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), &outside, PixelFormat32bppARGB, &out, 4), 0);
    EXPECT_EQ(Gdiplus_BitmapLastError(bitmap.get()), InvalidParameter);
    EXPECT_EQ(Gdiplus_BitmapLastError(bitmap.get()), Ok);
    // For a null bitmap 0 from the first function and 1 from the second both mean failure, as the
    // two count in opposite senses.
    EXPECT_EQ(Gdiplus_BitmapOK(nullptr), 0);
    EXPECT_EQ(Gdiplus_BitmapLastError(nullptr), 1);
}

TEST(Startup, RecordCarriesAToken)
{
    GdiplusStartupRecord* record = Gdiplus_Init();
    ASSERT_TRUE(record);
    EXPECT_NE(record->token, 0u);
    Gdiplus_DeInit(record);
    Gdiplus_DeInit(nullptr);
}

}  // namespace

namespace {

// Rectangles of extreme ints are clipped to the picture in 64 bits, never overflowed.
struct ExtremeRectCase {
    const char* name;
    HxRect rect;
    int result;
    // Read only when result is 1, so the refused cases leave both at 0.
    int firstX, firstY;  // the first pixel copied
};

class ExtremeRectTest : public ::testing::TestWithParam<ExtremeRectCase> {};

TEST_P(ExtremeRectTest, ClippedOrRefused)
{
    const ExtremeRectCase& c = GetParam();
    BitmapPtr source = MakeArgb(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0x80000004, 0xFF000005, 0xFF000006});
    // Six pixels are exactly the whole 3 x 2 picture at a stride of 12, the most that clipping can
    // leave.
    uint32_t out[6] = {};
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(source.get(), &c.rect, PixelFormat32bppARGB, out, 12), c.result);
    if (c.result) {
        // This has to run before the alpha change below, which alters the pixel being compared.
        EXPECT_EQ(out[0], PixelAt(*source, c.firstX, c.firstY)) << std::hex << out[0];
    }
    // The same rectangle goes through both functions, which must agree on whether anything is left
    // after clipping.
    ASSERT_EQ(Gdiplus_SetBitmapAlpha(source.get(), &c.rect, 0x11, 0, 255), c.result);
    if (c.result) {
        EXPECT_EQ(qAlpha(PixelAt(*source, c.firstX, c.firstY)), 0x11);
    }
}

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// The full range is 2^32 - 1 wide, which does not fit an int, yet clipping leaves the whole
// picture. The inverted one is the trap: kMin - kMax wraps to 1 in 32 bits and would pass for a
// width of one pixel. The last case has equal left and right edges, so it is empty.
INSTANTIATE_TEST_SUITE_P(
    Rects, ExtremeRectTest,
    ::testing::Values(ExtremeRectCase{"everything", {kMin, kMin, kMax, kMax}, 1, 0, 0},
                      ExtremeRectCase{"from_the_middle_on", {1, 1, kMax, kMax}, 1, 1, 1},
                      ExtremeRectCase{"up_to_the_last_column", {kMin, kMin, 3, 1}, 1, 0, 0},
                      ExtremeRectCase{"inverted_extremes", {kMax, kMax, kMin, kMin}, 0, 0, 0},
                      ExtremeRectCase{"right_at_the_minimum", {0, 0, kMin, 2}, 0, 0, 0},
                      ExtremeRectCase{"left_at_the_maximum", {kMax, 0, kMax, 2}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
