#include "controls/balloon_layout.h"
#include "controls/balloon_wnd.h"
#include "device/common/dbg_output.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// gtest finds this by the argument's namespace, so it has to stay outside the unnamed namespace
// below. Without it a failed comparison of rectangles would print raw bytes instead of the four
// edges.
void PrintTo(const BalloonRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(BalloonLayout, SingleEntryFigures)
{
    // The text box is the measured size plus 2 each way: 100 x 15 becomes 24..126 by 30..47. The
    // width is the right edge plus 40, rounded up to a multiple of 4: 126 + 40 = 166 gives 168,
    // while 156 + 40 = 196 stays. The height is the lowest edge plus 8: 47 + 8 = 55 without an
    // icon, 60 + 8 = 68 where the icon reaches further down than the text. An icon moves title and
    // text 30 to the right.
    struct Case {
        int kind;
        BalloonRect icon, title, text;
        int width, height;
    } const cases[] = {
        {0, {}, {24, 28, 26, 28}, {24, 30, 126, 47}, 168, 55},
        {1, {14, 30, 44, 60}, {54, 28, 56, 28}, {54, 30, 156, 47}, 196, 68},
        {6, {14, 30, 44, 60}, {54, 28, 56, 28}, {54, 30, 156, 47}, 196, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The entry's numbers are kind, title width and height, then text width and height. The
        // empty title still gets a box 2 wide but no height, and the text starts 2 below it.
        const BalloonLayout l = LayoutBalloon({{c.kind, 0, 0, 100, 15}}, {500, 300, 504, 320}, {0, 0, 1920, 1080});
        // Has to be fatal, since the next lines index the first entry.
        ASSERT_EQ(l.entries.size(), 1u);
        EXPECT_EQ(l.entries[0].icon, c.icon);
        EXPECT_EQ(l.entries[0].title, c.title);
        EXPECT_EQ(l.entries[0].text, c.text);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.placement, 0);
        // Opens below, arrow at the left pointing at the anchor's left edge.
        EXPECT_EQ(l.windowX, 480);
        // The window starts 2 below the anchor's bottom, 320 + 2, and 20 to the left of the
        // anchor's left edge, which is why the arrow tip is at 20 inside the window.
        EXPECT_EQ(l.windowY, 322);
        EXPECT_EQ(l.arrowTipX, 20);
        EXPECT_EQ(l.arrowTipY, 0);
        EXPECT_EQ(l.arrowBaseLeft, 20);
        EXPECT_EQ(l.arrowBaseRight, 40);
        // The arrow takes the top 20 rows of the window, so the body begins at 20 and the 20 x 20
        // close button sits 12 below that, 10 in from the right.
        EXPECT_EQ(l.body, (BalloonRect{0, 20, c.width, c.height}));
        EXPECT_EQ(l.closeButton, (BalloonRect{c.width - 30, 32, c.width - 10, 52}));
    }
}

TEST(BalloonLayout, EntriesStackAndTitlesCount)
{
    const BalloonLayout l =
        LayoutBalloon({{3, 40, 20, 100, 15}, {0, 0, 0, 210, 30}}, {100, 100, 104, 120}, {0, 0, 1920, 1080});
    ASSERT_EQ(l.entries.size(), 2u);
    // First: y 28, title 28..50, text 52..69, icon 30..60 -> y = 69.
    EXPECT_EQ(l.entries[0].title, (BalloonRect{54, 28, 96, 50}));
    EXPECT_EQ(l.entries[0].text, (BalloonRect{54, 52, 156, 69}));
    EXPECT_EQ(l.entries[0].icon, (BalloonRect{14, 30, 44, 60}));
    // Second starts 8 below: 77; no icon.
    EXPECT_EQ(l.entries[1].title, (BalloonRect{24, 77, 26, 77}));
    EXPECT_EQ(l.entries[1].text, (BalloonRect{24, 79, 236, 111}));
    EXPECT_EQ(l.width, 276);  // 236 + 40
    EXPECT_EQ(l.height, 119);  // 111 + 8
}

TEST(BalloonLayout, ScreenEdgesChooseThePlacement)
{
    const std::vector<BalloonEntryMetrics> one{{0, 0, 0, 100, 15}};  // 168 x 55
    struct Case {
        BalloonRect anchor;
        int placement;
        int windowX, windowY;
        int tipX, tipY, baseLeft, baseRight, baseY;
        BalloonRect body, close, text;
    } const cases[] = {
        // 1000 - 20 + 168 = 1148 >= 1100: centred on the anchor's left edge.
        {{1000, 200, 1004, 300}, BALLOON_PLACE_CENTRED, 1000 - 84, 302, 84, 0, 74, 94, 20, {0, 20, 168, 55}, {138, 32, 158, 52}, {24, 30, 126, 47}},
        // 320 + 55 = 375 >= 360: above, arrow at the bottom, everything 20 higher.
        {{500, 300, 504, 320}, BALLOON_PLACE_ABOVE, 480, 300 - 55 - 2, 20, 55, 20, 40, 35, {0, 0, 168, 35}, {138, 12, 158, 32}, {24, 10, 126, 27}},
        {{1000, 300, 1004, 320}, BALLOON_PLACE_CENTRED | BALLOON_PLACE_ABOVE, 916, 243, 84, 55, 74, 94, 35, {0, 0, 168, 35}, {138, 12, 158, 32}, {24, 10, 126, 27}},
        // Just short of both edges.
        {{951, 200, 955, 304}, 0, 931, 306, 20, 0, 20, 40, 20, {0, 20, 168, 55}, {138, 32, 158, 52}, {24, 30, 126, 47}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor.left * 1000 + c.anchor.bottom);
        const BalloonLayout l = LayoutBalloon(one, c.anchor, {0, 0, 1100, 360});
        EXPECT_EQ(l.placement, c.placement);
        EXPECT_EQ(l.windowX, c.windowX);
        EXPECT_EQ(l.windowY, c.windowY);
        EXPECT_EQ(l.arrowTipX, c.tipX);
        EXPECT_EQ(l.arrowTipY, c.tipY);
        EXPECT_EQ(l.arrowBaseLeft, c.baseLeft);
        EXPECT_EQ(l.arrowBaseRight, c.baseRight);
        EXPECT_EQ(l.arrowBaseY, c.baseY);
        EXPECT_EQ(l.body, c.body);
        EXPECT_EQ(l.closeButton, c.close);
        EXPECT_EQ(l.entries[0].text, c.text);
    }
}

// Near a screen's edge the balloon is shifted in whole, close button included, and its arrow
// moves along to keep pointing at the anchor (short of the rounded corners); on a second
// screen the same holds against that screen's edges.
TEST(BalloonLayout, StaysOnTheScreenThatHoldsItsAnchor)
{
    const std::vector<BalloonEntryMetrics> one{{0, 0, 0, 100, 15}};  // 168 x 55
    // The tip is the anchor's left edge minus the window's, held between 7 and width - 17. For the
    // anchor at 1099 that is 1099 - 932 = 167, cut to 151; for the one at 1921 it is 1, raised to
    // 7. The base follows the tip: 10 to each side when centred, from the tip to 20 right of it
    // otherwise.
    struct Case {
        BalloonRect anchor, screen;
        int windowX, tipX, baseLeft, baseRight;
    } const cases[] = {
        // Centred would give 1080 - 84 = 996 .. 1164: shifted to 932 .. 1100, tip at 148.
        {{1080, 200, 1084, 210}, {0, 0, 1100, 360}, 932, 148, 138, 158},
        // Past the right edge the tip stops short of the corner: 168 - 7 - 10.
        {{1099, 200, 1100, 210}, {0, 0, 1100, 360}, 932, 151, 141, 161},
        // The same on a second screen to the right of the first.
        {{3830, 200, 3834, 210}, {1920, 0, 3840, 1080}, 3672, 158 - 7, 141, 161},
        // At a left edge the window starts on the screen and the arrow stays at the anchor.
        {{1930, 200, 1934, 210}, {1920, 0, 3840, 1080}, 1920, 10, 10, 30},
        {{1921, 200, 1925, 210}, {1920, 0, 3840, 1080}, 1920, 7, 7, 27},
        // Room enough: unchanged.
        {{500, 200, 504, 210}, {0, 0, 1100, 360}, 480, 20, 20, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor.left);
        const BalloonLayout l = LayoutBalloon(one, c.anchor, c.screen);
        EXPECT_EQ(l.windowX, c.windowX);
        // These two bounds state the rule itself, apart from the exact figures in the table: the
        // window lies within the screen it was given, whose left edge need not be 0.
        EXPECT_GE(l.windowX, c.screen.left);
        EXPECT_LE(l.windowX + l.width, c.screen.right);
        EXPECT_EQ(l.arrowTipX, c.tipX);
        EXPECT_EQ(l.arrowBaseLeft, c.baseLeft);
        EXPECT_EQ(l.arrowBaseRight, c.baseRight);
        // The close button keeps its place inside the window however far the window is shifted.
        EXPECT_EQ(l.closeButton, (BalloonRect{138, 32, 158, 52}));
    }
}

// A shown anchor and a balloon on it, with the log lines captured.
class BalloonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered before the window is created, so whatever is printed from then on lands in
        // the log. The context pointer is this fixture, which Capture casts back.
        DbgOutputAddCallback(&BalloonFixture::Capture, this);
        top.resize(600, 400);
        anchor.setParent(&top);
        anchor.setGeometry(100, 100, 200, 40);
        top.show();
        // A fatal failure in SetUp keeps the test body from running on a balloon that has no
        // window.
        ASSERT_TRUE(balloon.CreateTipWindow(&anchor));
        // A fixed area makes the choice of placement independent of the screen the tests run on.
        balloon.SetScreenAreaForTest(QRect(0, 0, 1920, 1080));
    }
    // The log is destroyed before the balloon, being declared after it, so the callback must be
    // gone before the members are torn down.
    void TearDown() override { DbgOutputDelCallback(&BalloonFixture::Capture); }
    static void Capture(void* ctx, const char* data, int len) { static_cast<BalloonFixture*>(ctx)->log.append(data, len); }

    void Show(const QString& title, const QString& text, int id, int kind = 0)
    {
        // The anchor rectangle is a 4 x 4 spot near the middle of the 200 x 40 label. It is mapped
        // at each call, so a Show after the label has moved uses the new position.
        balloon.ShowTip(title, text, kind, &anchor, QRect(anchor.mapToGlobal(QPoint(98, 18)), QSize(4, 4)), id, -1);
    }
    // One tick stands for 100 ms, so the 3000 ms of an entry shown with -1 take 30 ticks.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) balloon.OnCountdownTick();
    }
    // Each fade tick takes 17 off the alpha; 255 / 17 = 15 ticks reach zero and hide the window.
    void FadeTicks(int n)
    {
        for (int i = 0; i < n; ++i) balloon.OnFadeTick();
    }
    // Counts complete log lines, line end included. Tests use it to see that a hide happened once
    // and not repeatedly.
    int HideLines() const
    {
        int n = 0;
        for (size_t p = log.find("BalloonWnd Hide\r\n"); p != std::string::npos; p = log.find("BalloonWnd Hide\r\n", p + 1)) ++n;
        return n;
    }

    // The order matters on destruction: balloon goes first, then anchor, which takes itself out of
    // its parent, then top. With top declared after anchor, top would try to delete a child that
    // is a member and not on the heap.
    QWidget top;
    QLabel anchor;
    CBalloonWnd balloon;
    std::string log;
};

// An entry with id -1 is matched by title and text together, while any other id used here is
// matched by the id alone, whatever its texts.
TEST_F(BalloonFixture, EntriesMatchByIdOrByTheirTexts)
{
    Show(QString(), QStringLiteral("hint"), -1);
    Show(QString(), QStringLiteral("hint"), -1);
    EXPECT_EQ(balloon.Entries().size(), 1u) << "same text, no title: updated";
    Show(QStringLiteral("Other"), QStringLiteral("hint"), -1);
    EXPECT_EQ(balloon.Entries().size(), 2u) << "a different title adds one";
    Show(QString(), QStringLiteral("first"), 1);
    Show(QString(), QStringLiteral("second"), 1);
    // Three entries: the untitled hint, the titled one, and id 1, which was added last and kept
    // its place when its text changed.
    const auto entries = balloon.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.back().id, 1);
    EXPECT_EQ(entries.back().text, QStringLiteral("second")) << "an id's entry takes the new text";
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.Alpha(), 255);
    EXPECT_TRUE(balloon.IsCountdownRunning());
}

// Each entry has its own time, but the fade waits for the last one. The first runs out at tick 30;
// the second, added at tick 10, at tick 40.
TEST_F(BalloonFixture, EntriesExpireShrinkAndFadeOut)
{
    // The height can only shrink later if this entry takes room of its own, so the two get
    // different ids.
    Show(QString(), QStringLiteral("the first entry, a longer text"), 1);
    Ticks(10);  // one second later
    Show(QString(), QStringLiteral("second"), 2);
    const int fullHeight = balloon.height();
    Ticks(19);
    EXPECT_EQ(balloon.height(), fullHeight);
    Ticks(1);  // the first has had its 3000 ms
    EXPECT_LT(balloon.height(), fullHeight) << "the balloon shrinks when an entry expires";
    EXPECT_EQ(balloon.Entries().size(), 2u) << "an expired entry stays in the list, undrawn";
    EXPECT_EQ(balloon.Entries().front().remainingMs, 0);
    Ticks(9);
    EXPECT_TRUE(balloon.IsCountdownRunning());
    Ticks(1);  // the second expires: fading starts
    EXPECT_FALSE(balloon.IsCountdownRunning());
    EXPECT_TRUE(balloon.IsFadeRunning());
    FadeTicks(14);
    EXPECT_TRUE(balloon.isVisible());
    // 255 - 238 leaves 17, the last step before the window goes.
    EXPECT_EQ(balloon.Alpha(), 255 - 14 * 17);
    EXPECT_EQ(HideLines(), 0);
    FadeTicks(1);  // 15 ticks: 1.5 s
    EXPECT_FALSE(balloon.isVisible());
    // The list is emptied by the hide, not by the expiry: both entries were still in it while
    // undrawn.
    EXPECT_TRUE(balloon.Entries().empty());
    EXPECT_FALSE(balloon.IsFadeRunning());
    EXPECT_EQ(HideLines(), 1);
}

TEST_F(BalloonFixture, ASingleEntryLastsThirtyTicks)
{
    Show(QString(), QStringLiteral("three seconds"), 1);
    Ticks(29);
    EXPECT_FALSE(balloon.IsFadeRunning());
    Ticks(1);
    EXPECT_TRUE(balloon.IsFadeRunning());
}

// Hovering is tried in the middle of a fade, the hardest case: the entry has no time left, yet the
// balloon must come back fully opaque and stay with both timers stopped.
TEST_F(BalloonFixture, HoverHoldsTheBalloonAndLeavingGivesTwoSeconds)
{
    Show(QString(), QStringLiteral("hover me"), 1);
    Ticks(30);
    FadeTicks(5);
    ASSERT_LT(balloon.Alpha(), 255);
    // A point in the body at the far left, away from the close button, so the hover must not light
    // the button.
    balloon.OnMouseMove(QPoint(5, 30));
    EXPECT_EQ(balloon.Alpha(), 255);
    EXPECT_FALSE(balloon.IsFadeRunning());
    EXPECT_FALSE(balloon.IsCountdownRunning());
    EXPECT_FALSE(balloon.IsCloseButtonHot());
    const BalloonRect close = balloon.CloseButtonRect();
    balloon.OnMouseMove(QPoint(close.left + 5, close.top + 5));
    EXPECT_TRUE(balloon.IsCloseButtonHot());
    balloon.OnMouseLeave();
    EXPECT_TRUE(balloon.IsCountdownRunning());
    // Leaving grants 2000 ms, that is 20 ticks, even though the entry's own time was used up
    // before the hover.
    Ticks(19);
    EXPECT_FALSE(balloon.IsFadeRunning());
    Ticks(1);
    EXPECT_TRUE(balloon.IsFadeRunning());
}

// The anchor is looked at on the countdown tick, so the balloon ends one tick after the change and
// not at the move itself.
TEST_F(BalloonFixture, EndsEarlyWhenTheAnchorHidesOrMoves)
{
    Show(QString(), QStringLiteral("anchored"), 1);
    anchor.move(150, 100);
    Ticks(1);
    EXPECT_FALSE(balloon.isVisible()) << "a moved anchor window ends the balloon";
    EXPECT_EQ(HideLines(), 1);

    // The balloon can be used again after an early end, now measured against the label's new
    // position.
    Show(QString(), QStringLiteral("anchored"), 1);
    anchor.hide();
    Ticks(1);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_TRUE(balloon.Entries().empty());
    EXPECT_EQ(HideLines(), 2);
}

TEST_F(BalloonFixture, CloseButtonHidesAndOtherClicksDoNot)
{
    Show(QString(), QStringLiteral("close me"), 1);
    const BalloonRect c = balloon.CloseButtonRect();
    // Sends only the release, with no press before it, because hiding is bound to the release.
    // sendEvent delivers at once, so the result can be checked on the next line.
    auto release = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), QPointF(balloon.mapToGlobal(p)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&balloon, &e);
    };
    // Left of the button and below it, since the button is only 20 high.
    release(QPoint(c.left - 5, c.top + 30));
    EXPECT_TRUE(balloon.isVisible());
    release(QPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_TRUE(balloon.Entries().empty());
    EXPECT_EQ(HideLines(), 1);
}

TEST_F(BalloonFixture, FocusLossFadesOnlyWhenAsked)
{
    Show(QString(), QStringLiteral("focus"), 1);
    balloon.SetHideOnFocusLoss(false);
    // With the option off the call must change nothing: the entry stays and its time keeps
    // running.
    balloon.OnFocusLost();
    EXPECT_TRUE(balloon.IsCountdownRunning());
    EXPECT_EQ(balloon.Entries().size(), 1u);
    balloon.SetHideOnFocusLoss(true);
    balloon.OnFocusLost();
    EXPECT_FALSE(balloon.IsCountdownRunning());
    EXPECT_TRUE(balloon.IsFadeRunning());
    // The entries go at once while the window lives on through the fade, so an empty list does not
    // mean that the balloon is hidden.
    EXPECT_TRUE(balloon.Entries().empty());
    EXPECT_TRUE(balloon.isVisible()) << "the picture stays while it fades";
}

// ShowTip on a balloon whose creation failed must be harmless: no entry is kept for later and no
// window appears. The fixture's anchor is a valid one, so only the lacking window can be the
// cause.
TEST_F(BalloonFixture, WithoutAWindowNothingIsShown)
{
    CBalloonWnd bare;
    EXPECT_FALSE(bare.CreateTipWindow(nullptr));
    bare.ShowTip(QString(), QStringLiteral("x"), 0, &anchor, QRect(0, 0, 4, 4), 1, -1);
    EXPECT_TRUE(bare.Entries().empty());
    EXPECT_FALSE(bare.isVisible());
}

TEST_F(BalloonFixture, ShapeIsTheMaskAndThePictureIsRendered)
{
    // Three entries of different kinds, with and without a title, with both styles of line break,
    // so that one picture shows most of the drawing.
    Show(QStringLiteral("Input Error"), QStringLiteral("Invalid character 'a'"), 1, 3);
    Show(QString(), QStringLiteral("Interference frequency [42] kHz.\r\n\r\n  - Use an isolated power supply"), 2, 1);
    balloon.ShowTip(QStringLiteral("Warning"), QStringLiteral("line one\nline two"), 2, &anchor,
                    QRect(anchor.mapToGlobal(QPoint(98, 18)), QSize(4, 4)), 3, 5);
    const BalloonLayout& l = balloon.Layout();
    const QRegion mask = balloon.mask();
    // The corners beside the arrow belong to the window's rectangle but not to its shape; only the
    // mask keeps them from being drawn.
    EXPECT_FALSE(mask.contains(QPoint(0, 0))) << "left of the arrow is outside";
    EXPECT_FALSE(mask.contains(QPoint(l.width - 1, 5)));
    EXPECT_TRUE(mask.contains(QPoint(l.arrowTipX + 2, 12))) << "inside the arrow";
    EXPECT_TRUE(mask.contains(QPoint(l.width / 2, l.height / 2)));
    EXPECT_EQ(balloon.size(), QSize(l.width, l.height));
    EXPECT_EQ(l.width % 4, 0);

    const QImage picture = balloon.RenderPicture();
    ASSERT_EQ(picture.size(), QSize(l.width, l.height));
    // Four rows above the lower edge lies in the 8 rows left free under the last entry, so no
    // letter can touch the sampled pixel.
    EXPECT_EQ(QColor(picture.pixel(l.width / 2, l.height - 4)), QColor(Qt::white));
    EXPECT_EQ(QColor(picture.pixel(l.width / 2, l.height - 1)), QColor(Qt::black)) << "the border";
    const BalloonRect icon = balloon.Entries()[0].iconRect;
    // Sampled near the icon's left side at half height, to hit its filled colour and not the sign
    // in its middle.
    EXPECT_EQ(QColor(picture.pixel(icon.left + 4, (icon.top + icon.bottom) / 2)), QColor(240, 58, 23));
    // QImage::save does not create directories, so the path has to exist first.
    QDir().mkpath(QStringLiteral("/tmp/controls"));
    EXPECT_TRUE(picture.save(QStringLiteral("/tmp/controls/balloon.png")));
    // Moves onto the close button so that the second picture shows it in its hot state.
    balloon.OnMouseMove(QPoint(balloon.CloseButtonRect().left + 10, balloon.CloseButtonRect().top + 10));
    EXPECT_TRUE(balloon.RenderPicture().save(QStringLiteral("/tmp/controls/balloon_hot.png")));
}

// A negative spacing measures the text as one block; from 0 up the lines are measured singly and
// the spacing is added between them.
TEST(BalloonText, MeasuredAsBlockOrLines)
{
    QFont f;
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    EXPECT_EQ(CBalloonWnd::MeasureText(f, QString(), -1), QSize(0, 0));
    const QSize block = CBalloonWnd::MeasureText(f, QStringLiteral("ab\r\nabcdef"), -1);
    const QSize lines = CBalloonWnd::MeasureText(f, QStringLiteral("ab\r\nabcdef"), 5);
    EXPECT_EQ(lines.width(), fm.horizontalAdvance(QStringLiteral("abcdef")));
    // Two lines have one gap, so the 5 counts once. The CR LF pair is one break, not two.
    EXPECT_EQ(lines.height(), 2 * fm.height() + 5);
    // The block height may differ a little from two full line heights, hence the margin of 2.
    EXPECT_GE(block.height(), 2 * fm.height() - 2);
    EXPECT_LT(block.height(), lines.height());
}

}  // namespace

namespace {

// Both ways of opening, in both languages: the arrow joins the body without a border line
// across its base, and the picture is saved for a look.
TEST_F(BalloonFixture, ArrowJoinsTheBodyBelowAndAbove)
{
    // The screen height chooses the side. The anchor spot ends 122 below the top of its window, so
    // with that window at the screen's top a height of 150 leaves 28 rows, too few for the
    // balloon, and it opens above.
    struct Case {
        const char* name;
        const char* title;
        const char* text;
        int kind;
        QRect screen;
        bool above;
    } const cases[] = {
        {"balloon_en_below", "Data Invalid", "MaxValue Must <= 12", 3, QRect(0, 0, 1920, 1080), false},
        {"balloon_zh_below", "输入错误", "最大值 必须 <= 96.32\n请重新输入", 2, QRect(0, 0, 1920, 1080), false},
        {"balloon_en_above", "Note", "Interference frequency [42] kHz.", 1, QRect(0, 0, 1920, 150), true},
        {"balloon_zh_above", "", "检测到电源干扰，请更换隔离电源。", 0, QRect(0, 0, 1920, 150), true},
    };
    QDir().mkpath(QStringLiteral("/tmp/controls"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        balloon.hide();
        // Set before Show, so that the layout made for this round already uses it.
        balloon.SetScreenAreaForTest(c.screen);
        Show(QString::fromUtf8(c.title), QString::fromUtf8(c.text), 1, c.kind);
        const BalloonLayout& l = balloon.Layout();
        ASSERT_EQ((l.placement & BALLOON_PLACE_ABOVE) != 0, c.above);
        const QImage picture = balloon.RenderPicture();
        ASSERT_EQ(picture.size(), QSize(l.width, l.height));
        // From inside the body across the joint into the arrow: no border line on the way.
        const int mid = (l.arrowBaseLeft + l.arrowBaseRight) / 2;
        // The body's border row: the first row under the arrow when it opens below, the last row
        // over the arrow when it opens above.
        const int bodyEdge = c.above ? l.height - kBalloonArrowHeight - 1 : kBalloonArrowHeight;
        const int step = c.above ? 1 : -1;  // towards the tip
        // Five rows, two on each side of the border row and the row itself. Opening below with an
        // arrow of 20 these are 22 down to 18.
        for (int y = bodyEdge - 2 * step; y != bodyEdge + 3 * step; y += step)
            EXPECT_EQ(QColor(picture.pixel(mid, y)), QColor(Qt::white)) << "row " << y;
        // The body's border still runs beside the arrow.
        EXPECT_EQ(QColor(picture.pixel(l.arrowBaseRight + 10, bodyEdge)), QColor(Qt::black));
        EXPECT_TRUE(balloon.mask().contains(QPoint(l.arrowTipX, c.above ? l.height - 2 : 1)));
        EXPECT_TRUE(picture.save(QStringLiteral("/tmp/controls/%1.png").arg(QLatin1String(c.name))));
    }
}

}  // namespace

namespace {

// An anchor close to the screen's right edge: the whole balloon, close button included, is
// on the screen, and the arrow still joins the body and points at the anchor.
TEST_F(BalloonFixture, NearTheRightEdgeTheWholeBalloonIsOnTheScreen)
{
    const QPoint tip = anchor.mapToGlobal(QPoint(98, 18));
    // Leaves 20 columns right of the tip. Neither the normal position nor a centred one fits
    // there, so the window must be shifted left.
    const QRect screen(tip.x() - 400, 0, 420, 1080);
    balloon.SetScreenAreaForTest(screen);
    Show(QStringLiteral("Data Invalid"), QStringLiteral("MaxValue Must <= 12, please enter again"), 1, 3);
    const BalloonLayout& l = balloon.Layout();
    const QRect g = balloon.geometry();
    EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.width() << " in " << screen.x() << "," << screen.width();
    // BalloonRect's right edge is exclusive, so the button's last column is right - 1.
    EXPECT_TRUE(screen.contains(g.topLeft() + QPoint(l.closeButton.right - 1, l.closeButton.top)));
    // The tip may fall short of the anchor by the rounded corner, where the arrow cannot go.
    EXPECT_NEAR(g.x() + l.arrowTipX, tip.x(), kBalloonCornerEllipse);
    const QImage picture = balloon.RenderPicture();
    const int mid = (l.arrowBaseLeft + l.arrowBaseRight) / 2;
    for (int y = kBalloonArrowHeight + 2; y > kBalloonArrowHeight - 3; --y)
        EXPECT_EQ(QColor(picture.pixel(mid, y)), QColor(Qt::white)) << "row " << y;
    QDir().mkpath(QStringLiteral("/tmp/controls"));
    EXPECT_TRUE(picture.save(QStringLiteral("/tmp/controls/balloon_en_right_edge.png")));
}

// A click brings the balloon to the foreground; losing the focus afterwards fades it out
// with its entries dropped, unless the owner turned that off (as the numeric edits do).
TEST_F(BalloonFixture, ClickTakesTheFocusAndLosingItFades)
{
    // Both settings go through the same steps, so only the last three checks differ between the
    // rounds.
    for (bool hideOnFocusLoss : {true, false}) {
        SCOPED_TRACE(hideOnFocusLoss);
        balloon.hide();
        balloon.SetHideOnFocusLoss(hideOnFocusLoss);
        top.activateWindow();
        QCoreApplication::processEvents();
        Show(QString(), QStringLiteral("click me"), 1);
        QCoreApplication::processEvents();
        // Without a click, the focus moving elsewhere is no focus loss of the balloon (some
        // platforms focus every shown window).
        top.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(balloon.IsCountdownRunning());
        EXPECT_EQ(balloon.Entries().size(), 1u);
        // Inside the body but left of icon and text, and away from the close button.
        const QPoint inside(10, 30);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(balloon.mapToGlobal(inside)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&balloon, &press);
        QCoreApplication::processEvents();
        // Without real activation the focus could not be lost either. The skip returns from the
        // whole test, so the second round is left out too.
        if (QGuiApplication::focusWindow() != balloon.windowHandle()) GTEST_SKIP() << "this platform does not activate windows";
        top.activateWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(balloon.isVisible());
        EXPECT_EQ(balloon.IsFadeRunning(), hideOnFocusLoss);
        EXPECT_EQ(balloon.IsCountdownRunning(), !hideOnFocusLoss);
        EXPECT_EQ(balloon.Entries().empty(), hideOnFocusLoss);
    }
}

// Removal lays the balloon out again while entries remain and hides it once the list is empty; an
// unknown id must cause neither.
TEST_F(BalloonFixture, RemovingEntriesRelaysOrHides)
{
    Show(QString(), QStringLiteral("first entry with a long text"), 13);
    Show(QString(), QStringLiteral("second"), 14);
    const int bothHeight = balloon.height();
    balloon.RemoveEntry(99);  // not there: nothing changes
    EXPECT_EQ(balloon.Entries().size(), 2u);
    EXPECT_EQ(balloon.height(), bothHeight);
    balloon.RemoveEntry(13);
    ASSERT_EQ(balloon.Entries().size(), 1u);
    EXPECT_LT(balloon.height(), bothHeight) << "laid out again with what remains";
    EXPECT_TRUE(balloon.isVisible());

    // A fading balloon keeps fading when an entry that is not there is removed.
    Ticks(30);
    // Entry 14 has run out but is still listed, which is why removing it below still finds
    // something to remove.
    ASSERT_TRUE(balloon.IsFadeRunning());
    balloon.RemoveEntry(13);
    EXPECT_TRUE(balloon.IsFadeRunning());
    EXPECT_TRUE(balloon.isVisible());
    // Removing the last entry, expired or not, hides it.
    balloon.RemoveEntry(14);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_TRUE(balloon.Entries().empty());
    EXPECT_EQ(HideLines(), 1);
}

}  // namespace
