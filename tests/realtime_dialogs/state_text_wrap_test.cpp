// The generation dialog's disturbance line is longer than the state text is wide: it wraps
// inside the colour static instead of being cut to one line.
#include "controls/color_static.h"
#include "resources/string_table.h"
#include "controls/ui_font.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(StateTextWrap, LongTextLineWrapsWithinTheControl)
{
    CColorStatic s;
    s.resize(220, 240);
    s.SetBackColor(0xFFFFFF);
    s.AddTextLines(QString::fromUtf8(LoadStringUtf8(strid::kWhenGeneratingThresholdsThereIs, UiLanguage::English)).arg(""), 12, 0x0000FF, 400, 0);
    const QImage img = s.Render();
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0) << "the line is drawn";
    EXPECT_GT(bottom - top, 3 * PointsToPixels(12)) << "several rows of text, not one clipped line";
}

}  // namespace
