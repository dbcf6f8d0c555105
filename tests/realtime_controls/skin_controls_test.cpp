// Colour static and skin button: line layout, text and picture painting, picture choice per
// state, the check and radio modes.
#include "imaging/bitmap.h"
#include "controls/color_static.h"
#include "controls/color_static_layout.h"
#include "imaging/gdiplus_helpers.h"
#include "controls/png_resources.h"
#include "controls/skin_button.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The colour is given as alpha, red, green, blue, so 0xFF00FF00 is opaque green. The caller owns
// the bitmap and passes on only the raw pointer; the tests keep it alive past their last Render.
std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, uint32_t argb)
{
    return std::unique_ptr<Gdiplus::Bitmap>(Gdiplus_CreateColorBmp(w, h, argb));
}

}  // namespace

TEST(ColorStaticLayout, GapsAndAlignment)
{
    // Without a fixed spacing the free height is shared as lines + 1 gaps: (40 - 24) / 3 = 5.33.
    // Alignment 1 puts a gap above the first line, 0 starts at the top, and 2 ends the last line
    // at the bottom, so its tops are 10.67 and 28. A spacing of 5 replaces the computed gap: 5,
    // then 5 + 12 + 5 = 22.
    const struct {
        std::vector<double> heights;
        double height;
        int align;
        double spacing;
        std::vector<double> tops;
    } cases[] = {
        {{12, 12}, 40, 1, 0, {16.0 / 3, 16.0 / 3 + 12 + 16.0 / 3}},  // 5.33 and 22.67
        {{12, 12}, 40, 0, 0, {0, 12 + 16.0 / 3}},
        {{12, 12}, 40, 2, 0, {40 - 24 - 16.0 / 3, 40 - 12}},
        {{12, 12}, 40, 1, 5, {5, 22}},
        {{30, 30}, 40, 1, 0, {0, 30}},  // no room: gap 0, never above the top
    };
    for (const auto& c : cases) {
        const auto tops = ColorStaticLineTops(c.heights, 0, c.height, c.align, c.spacing);
        // A wrong count must stop the test here, before the loop indexes both lists.
        ASSERT_EQ(c.tops.size(), tops.size());
        for (size_t i = 0; i < tops.size(); ++i) EXPECT_NEAR(c.tops[i], tops[i], 1e-9) << c.align << " " << i;
    }
}

TEST(ColorStatic, WindowTextDropsLinesAndPaintingUsesColourAndPicture)
{
    CColorStatic s;
    s.resize(60, 40);
    // The CR LF pair must act as one break: two lines, with no empty one between them.
    s.AddTextLines(QStringLiteral("one\r\ntwo"), 12, 0xFFFFFF, 400, 0);
    ASSERT_EQ(2u, s.TextLines().size());
    EXPECT_EQ("two", s.TextLines()[1].text);
    s.SetWindowText(QStringLiteral("plain"));
    EXPECT_TRUE(s.TextLines().empty());
    EXPECT_EQ("plain", s.WindowText());

    // Empty text keeps letters off the pixel sampled for the background.
    s.SetWindowText(QString());
    s.SetBackColor(0x0000FF);  // red as a Windows colour value
    QImage img = s.Render();
    EXPECT_EQ(QColor(255, 0, 0), img.pixelColor(1, 1));

    auto picture = Solid(10, 10, 0xFF00FF00);
    // Setting a picture also replaces the red background colour set above, as the next check
    // shows.
    s.SetPicture(picture.get(), 12);
    EXPECT_EQ(0x3C322Au, s.BackColor());
    img = s.Render();
    EXPECT_EQ(QColor(0, 255, 0), img.pixelColor(30, 20));  // stretched over the whole control
    // The scale multiplies the image size, not the control's: 60 logical pixels become 120.
    img = s.Render(2.0);
    EXPECT_EQ(120, img.width());
}

TEST(SkinButton, PictureChoiceFallbacksAndEdge)
{
    QWidget parent;
    CASkinButton b(&parent);
    b.resize(40, 30);
    b.SetImages(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0x00FF00);
    EXPECT_EQ(nullptr, b.CurrentPicture());
    QImage img = b.Render();
    EXPECT_EQ(QColor(0x33, 0x33, 0x33), img.pixelColor(0, 0));  // frame
    EXPECT_EQ(QColor(0, 255, 0), img.pixelColor(20, 15));  // background colour inside

    auto normal = Solid(8, 8, 0xFFFF0000);
    auto pressed = Solid(8, 8, 0xFF0000FF);
    b.SetImages(normal.get(), pressed.get(), nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(b.PictureAt(CASkinButton::kNormal), b.CurrentPicture());
    b.setEnabled(false);
    ASSERT_NE(nullptr, b.PictureAt(CASkinButton::kDisabled));
    EXPECT_EQ(b.PictureAt(CASkinButton::kDisabled), b.CurrentPicture());
    const QColor grey = b.Render().pixelColor(20, 15);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    b.setEnabled(true);
    b.setDown(true);
    EXPECT_EQ(b.PictureAt(CASkinButton::kPressed), b.CurrentPicture());
}

// The mouse and the space key both toggle the check box. The two radio buttons share a parent, so
// checking one clears the other. The third button keeps its default mode and ignores SetCheck.
TEST(SkinButton, CheckAndRadioModes)
{
    QWidget parent;
    parent.resize(200, 50);
    CASkinButton check(&parent);
    check.SetCheckMode(CASkinButton::kCheckBox);
    check.setGeometry(0, 0, 40, 30);
    CASkinButton a(&parent), b(&parent), push(&parent);
    a.SetCheckMode(CASkinButton::kRadio);
    b.SetCheckMode(CASkinButton::kRadio);
    a.setGeometry(50, 0, 40, 30);
    b.setGeometry(100, 0, 40, 30);
    push.setGeometry(150, 0, 40, 30);
    parent.show();

    QTest::mouseClick(&check, Qt::LeftButton);
    EXPECT_TRUE(check.GetCheck());
    QTest::keyClick(&check, Qt::Key_Space);
    EXPECT_FALSE(check.GetCheck());

    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.GetCheck());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.GetCheck());
    EXPECT_FALSE(a.GetCheck());

    push.SetCheck(true);
    EXPECT_FALSE(push.GetCheck());  // a push button never stays checked
}

TEST(Pictures, EveryStatusAndButtonPictureLoads)
{
    // Pictures 191 to 194 need at least 156 pixels, twice the shown width of 78; 195 and 196 need
    // 80.
    for (int id = 191; id <= 196; ++id) {
        auto bitmap = LoadPngBitmap(id);
        ASSERT_NE(nullptr, bitmap) << id;
        // Large enough to stay sharp at a display scale of 2 (the status picture shows at 78 x 70).
        EXPECT_GE(bitmap->GetWidth(), id <= 194 ? 156 : 80) << id;
    }
    // An id just below the range gives null, so callers can test for a missing picture.
    EXPECT_EQ(nullptr, LoadPngBitmap(190));
}
