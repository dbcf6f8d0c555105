/*
 * Checks a tool that records the child widgets of a window with their positions and fonts, and
 * rescales them when the window gets a new size. The order of use is SetDesignSize, Attach to take
 * the records, Enable, then OnParentSize for each new size. The factors are the new size divided
 * by the design size, and they apply to the recorded values, not to the current ones. The tests
 * call OnParentSize directly, so the window itself need not be shown or resized.
 */
#include "controls/balloon_wnd.h"
#include "controls/wnd_resize_tool.h"

#include <QComboBox>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A dialog at 852 x 440 with a labelled child holding a 12-pixel font, a child on the
// application font, and a group with a nested child.
struct Dialog {
    QWidget window;
    QPushButton* withFont;
    QLabel* noFont;
    QGroupBox* group;
    QLineEdit* nested;

    Dialog()
    {
        window.resize(852, 440);
        withFont = new QPushButton(QStringLiteral("Connect"), &window);
        withFont->setGeometry(10, 20, 100, 24);
        QFont f = withFont->font();
        f.setPixelSize(12);
        // Setting a font gives this button one of its own; the label below never gets one, and the
        // tool has to tell the two apart.
        withFont->setFont(f);
        noFont = new QLabel(QStringLiteral("plain"), &window);
        noFont->setGeometry(200, 100, 50, 16);
        group = new QGroupBox(QStringLiteral("group"), &window);
        group->setGeometry(300, 200, 200, 100);
        nested = new QLineEdit(group);
        // The position counts from the group, not from the window, and is scaled in that form.
        nested->setGeometry(10, 30, 80, 20);
    }
};

TEST(ResizeTool, RecordsTheTreeDepthFirst)
{
    Dialog d;
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    // The four records are the button, the label, the group and the edit inside the group.
    ASSERT_EQ(tool.Count(), 4);
    EXPECT_EQ(tool.Record(0)->window, d.withFont);
    EXPECT_EQ(tool.Record(2)->window, d.group);
    EXPECT_EQ(tool.Record(3)->window, d.nested) << "a child right after its parent";
    EXPECT_EQ(tool.Record(3)->left, 10) << "relative to its direct parent";
    EXPECT_TRUE(tool.Record(0)->hasFont);
    EXPECT_FALSE(tool.Record(1)->hasFont);
    // An index past the last record gives null.
    EXPECT_EQ(tool.Record(4), nullptr);
}

TEST(ResizeTool, ScalesRectanglesAndFontsFromTheDesign)
{
    // Edges are scaled and cut to whole pixels, and the size is their difference. At 1000 wide the
    // button's left edge is 10 * 1.1737, cut to 11, and its right edge 110 * 1.1737, cut to 129,
    // so the width is 118; scaling the width alone would give 117. The row 1278 x 440 keeps the
    // font at 12, so extra width alone does not enlarge it.
    struct Case {
        int w, h;
        double sx, sy;
        QRect button;
        int fontPx;
        QRect nested;
    } const cases[] = {
        {1278, 660, 1.5, 1.5, QRect(15, 30, 150, 36), 18, QRect(15, 45, 120, 30)},
        {1278, 440, 1.5, 1.0, QRect(15, 20, 150, 24), 12, QRect(15, 30, 120, 20)},
        {426, 220, 0.5, 0.5, QRect(5, 10, 50, 12), 6, QRect(5, 15, 40, 10)},
        {1000, 505, 1000.0 / 852, 505.0 / 440, QRect(11, 22, 118, 28), 13, QRect(11, 34, 94, 23)},
        {852, 440, 1.0, 1.0, QRect(10, 20, 100, 24), 12, QRect(10, 30, 80, 20)},  // back to the design
    };
    Dialog d;
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    tool.Enable();
    tool.SetWindow(&d.window);
    const QFont labelFont = d.noFont->font();
    // The rows run on one dialog in turn, so scaling from current geometry would add up rounding
    // errors. The last row must return exactly to the design.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        double sx = 0, sy = 0;
        ASSERT_TRUE(tool.OnParentSize(c.w, c.h, &sx, &sy));
        EXPECT_DOUBLE_EQ(sx, c.sx);
        EXPECT_DOUBLE_EQ(sy, c.sy);
        EXPECT_EQ(d.withFont->geometry(), c.button);
        EXPECT_EQ(d.withFont->font().pixelSize(), c.fontPx);
        EXPECT_EQ(d.nested->geometry(), c.nested);
        EXPECT_EQ(d.noFont->font(), labelFont) << "a child without a font keeps it";
        // Updates that were held back during the moves must be on again afterwards, or the window
        // would stop painting.
        EXPECT_TRUE(d.window.updatesEnabled());
    }
}

TEST(ResizeTool, FontsSetOnTheDialogReachEveryChild)
{
    Dialog d;
    QFont f = d.window.font();
    f.setPixelSize(14);
    // Children inherit a font set on their window, so after this they count as having one. It
    // comes before Attach, which takes the records. Both factors are 2, which makes 14 pixels 28.
    d.window.setFont(f);
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    tool.Enable();
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.OnParentSize(1704, 880, &sx, &sy));
    EXPECT_EQ(d.noFont->font().pixelSize(), 28);
    EXPECT_EQ(d.nested->font().pixelSize(), 28);
}

TEST(ResizeTool, DoesNothingUntilEnabledOrWithoutSizes)
{
    Dialog d;
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    // The value 7 is a marker: reading 1.0 afterwards proves that a refused call still writes
    // neutral factors.
    double sx = 7, sy = 7;
    EXPECT_FALSE(tool.OnParentSize(1278, 660, &sx, &sy));
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
    EXPECT_EQ(d.withFont->geometry(), QRect(10, 20, 100, 24));

    tool.Enable();
    for (QSize s : {QSize(0, 440), QSize(852, 0), QSize(-5, -5)}) {
        sx = sy = 7;
        EXPECT_FALSE(tool.OnParentSize(s.width(), s.height(), &sx, &sy));
        EXPECT_EQ(sx, 1.0);
        EXPECT_EQ(d.withFont->geometry(), QRect(10, 20, 100, 24));
    }
    // Without a design size there is nothing to divide by, so even an enabled tool refuses.
    CWndResizeTool noDesign;
    noDesign.Attach(&d.window);
    noDesign.Enable();
    EXPECT_FALSE(noDesign.OnParentSize(1278, 660, &sx, &sy));
}

TEST(ResizeTool, SkipsDestroyedChildrenAndForgetsOnReset)
{
    Dialog d;
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    tool.Enable();
    // Two of the four records now belong to destroyed widgets. The next resize must pass over them
    // and still scale the others.
    delete d.group;  // takes the nested edit with it
    double sx = 0, sy = 0;
    EXPECT_TRUE(tool.OnParentSize(1704, 880, &sx, &sy));
    EXPECT_EQ(d.withFont->geometry(), QRect(20, 40, 200, 48));
    tool.Reset();
    EXPECT_EQ(tool.Count(), 0);
}

// Owned popups (the balloons) are windows of their own, and a control's inner widgets are
// laid out by the control: neither is recorded.
TEST(ResizeTool, RecordsNeitherOwnedWindowsNorControlInternals)
{
    Dialog d;
    auto* combo = new QComboBox(&d.window);
    combo->setEditable(true);  // brings an inner line edit
    combo->setGeometry(400, 20, 120, 24);
    // Declared after the dialog, so it is destroyed first. The window is its parent and would
    // otherwise try to delete an object that lives on the stack.
    CBalloonWnd balloon;
    ASSERT_TRUE(balloon.CreateTipWindow(d.withFont));
    // The balloon has to be a child of the window here, or its absence from the records would
    // prove nothing.
    ASSERT_EQ(balloon.parentWidget(), &d.window);
    CWndResizeTool tool;
    tool.SetDesignSize(852, 440);
    tool.Attach(&d.window);
    // Four widgets of the dialog and the combo box make five. The balloon or the inner line edit
    // would raise the count.
    ASSERT_EQ(tool.Count(), 5);
    for (int i = 0; i < tool.Count(); ++i) EXPECT_NE(tool.Record(i)->window, &balloon);
    EXPECT_EQ(tool.Record(4)->window, combo);
    tool.Enable();
    double sx = 0, sy = 0;
    ASSERT_TRUE(tool.OnParentSize(1704, 880, &sx, &sy));
    EXPECT_EQ(combo->geometry(), QRect(800, 40, 240, 48));
}

}  // namespace
