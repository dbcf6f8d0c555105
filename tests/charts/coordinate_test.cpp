#include "charts/coordinate.h"
#include "charts/text_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const CCoordinate& c)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(c.labelCount));
    for (int i = 0; i < c.labelCount; ++i) out.push_back(c.LabelText(i));
    return out;
}

// Includes the end value when the step lands on it: Seq(10, 3, 61) gives 18 values, the last being
// 61.
std::vector<std::string> Seq(int from, int step, int to)
{
    std::vector<std::string> out;
    for (int v = from; v <= to; v += step) out.push_back(std::to_string(v));
    return out;
}

struct AxisCase {
    const char* name;
    int vertical;
    int labels;
    double minimum;
    double maximum;
    double wrapLow;
    double wrapHigh;
    double wrapPeriod;
    int decimals;  // -2: leave the automatic choice
    std::vector<std::string> expected;
};

}  // namespace

TEST(Coordinate, LabelSets)
{
    // 22 labels over 10 ... 73 are 3 apart. Those past 63 fold back by the period: 64, 67, 70 and
    // 73 become 1, 4, 7 and 10.
    auto folded = Seq(10, 3, 61);
    for (const char* v : {"1", "4", "7", "10"}) folded.push_back(v);
    // A period of -1 leaves values unfolded. With a minimum above the maximum the labels count
    // down, 20 to 0 in steps of 5. In the last case -0.4 rounds to zero and must not print as
    // "-0".
    const AxisCase cases[] = {
        {"sample axis 0..63", 0, 22, 0, 63, 0, 63, 63, -2, Seq(0, 3, 63)},
        {"folded 10..73", 0, 22, 10, 73, 0, 63, 63, -2, folded},
        {"value axis from the top", 1, 5, -32767, 32767, 0, 0, -1, -2, {"32767", "16384", "0", "-16384", "-32767"}},
        {"fixed 0 decimals", 0, 5, 0, 1.4, 0, 0, -1, 0, {"0", "0", "1", "1", "1"}},
        {"gate axis", 0, 6, 0, 0.7 * 15, 0, 0, -1, 1, {"0.0", "2.1", "4.2", "6.3", "8.4", "10.5"}},
        {"mirrored seconds", 0, 5, 20, 0, 20, 0, -1, 0, {"20", "15", "10", "5", "0"}},
        {"automatic decimals", 0, 3, 0, 0.1, 0, 0, -1, -2, {"0.00", "0.05", "0.10"}},
        {"no negative zero", 0, 3, -0.4, 0.4, 0, 0, -1, 0, {"0", "0", "0"}},
    };
    for (const auto& c : cases) {
        CCoordinate axis;
        axis.vertical = c.vertical;
        axis.labelCount = c.labels;
        axis.minimum = c.minimum;
        axis.maximum = c.maximum;
        axis.wrapLow = c.wrapLow;
        axis.wrapHigh = c.wrapHigh;
        axis.wrapPeriod = c.wrapPeriod;
        if (c.decimals != -2) axis.SetFont(8, 0xFFFFFF, c.decimals);
        EXPECT_EQ(Labels(axis), c.expected) << c.name;
    }
}

TEST(Coordinate, DecimalsFromTheStep)
{
    struct Case {
        double range;  // over 2 labels, so the step equals the range
        int decimals;
    };
    // The count is how often the step must be multiplied by ten to reach 1: 0.05 needs two, 0.999
    // one and 2 none. The sign doesn't matter, and a zero step, which can't get there, ends at 10.
    for (const Case& c : {Case{0.05, 2}, Case{2, 0}, Case{0, 10}, Case{-0.5, 1}, Case{0.999, 1}}) {
        CCoordinate axis;
        axis.labelCount = 2;
        axis.minimum = 0;
        axis.maximum = c.range;
        EXPECT_EQ(axis.EffectiveDecimals(), c.decimals) << c.range;
    }
}

TEST(Coordinate, CustomLabelsPrefixAndSuffix)
{
    CCoordinate axis;
    axis.labelCount = 5;
    axis.minimum = 0;
    axis.maximum = 4;
    axis.prefix = "%s T";  // literal text, never a format
    axis.suffix = "s";
    axis.AddLabel(2, "%d here");
    axis.AddLabel(2, "second");  // the first label for a position wins
    // The custom text at position 2 replaces the number together with its prefix and suffix.
    EXPECT_EQ(Labels(axis), (std::vector<std::string>{"%s T0s", "%s T1s", "%d here", "%s T3s", "%s T4s"}));
    axis.ClearLabels();
    EXPECT_EQ(axis.LabelText(2), "%s T2s");
}

TEST(Coordinate, LabelRectangles)
{
    CCoordinate axis;
    axis.labelCount = 5;
    // The width of 100 gives e = 100 / 5 labels and f = 100 / 4 gaps. Label 1 has its tick at 10 +
    // 25 = 35 and starts 12 to the left, at 23.
    axis.area = ChartRect{10, 0, 110, 20};
    axis.margin = 3;
    axis.alignment = 0;
    // e = 20 for the end cells, f = 25 for the inner ones (centred on their ticks).
    EXPECT_EQ(axis.LabelRect(0, false), (ChartRect{10, 3, 30, 20}));
    EXPECT_EQ(axis.LabelRect(1, false), (ChartRect{23, 3, 48, 20}));
    EXPECT_EQ(axis.LabelRect(2, false), (ChartRect{48, 3, 73, 20}));
    EXPECT_EQ(axis.LabelRect(4, false), (ChartRect{90, 3, 110, 20}));
    // With this alignment the margin comes off the right edge instead, 40 - 3 = 37. The cells now
    // run down the height: label 3 has its tick at 75 and covers 63 to 88.
    axis.alignment = 2;
    axis.area = ChartRect{0, 0, 40, 100};
    EXPECT_EQ(axis.LabelRect(0, true), (ChartRect{0, 0, 37, 20}));
    EXPECT_EQ(axis.LabelRect(3, true), (ChartRect{0, 63, 37, 88}));
    EXPECT_EQ(axis.LabelRect(4, true), (ChartRect{0, 80, 37, 100}));
}

TEST(Coordinate, LabelFlags)
{
    struct Case {
        bool vertical;
        int alignment;
        int first;
        int inner;
        int last;
    };
    const int base = DT_SINGLELINE | DT_END_ELLIPSIS;
    // The end labels are set against the ends of the axis and the inner ones centred. The
    // alignment governs the other direction, so it adds vertical flags to a horizontal axis and
    // horizontal flags to a vertical one.
    const Case cases[] = {
        {false, 0, base | DT_LEFT, base | DT_CENTER, base | DT_RIGHT},
        {false, 1, base | DT_VCENTER, base | DT_CENTER | DT_VCENTER, base | DT_RIGHT | DT_VCENTER},
        {false, 2, base | DT_BOTTOM, base | DT_CENTER | DT_BOTTOM, base | DT_RIGHT | DT_BOTTOM},
        {true, 0, base | DT_TOP, base | DT_VCENTER, base | DT_BOTTOM},
        {true, 2, base | DT_RIGHT, base | DT_VCENTER | DT_RIGHT, base | DT_BOTTOM | DT_RIGHT},
    };
    for (const auto& c : cases) {
        CCoordinate axis;
        axis.labelCount = 4;
        axis.alignment = c.alignment;
        EXPECT_EQ(axis.LabelFlags(0, c.vertical), c.first);
        EXPECT_EQ(axis.LabelFlags(1, c.vertical), c.inner);
        EXPECT_EQ(axis.LabelFlags(3, c.vertical), c.last);
    }
    CCoordinate custom;
    custom.labelCount = 4;
    custom.alignment = 2;
    custom.labels.push_back({1, "x", DT_CENTER});
    // -1 stands for no flags of its own, so this label gets the computed ones. The label above
    // brings its own, which replace them.
    custom.labels.push_back({2, "y", -1});
    EXPECT_EQ(custom.LabelFlags(1, false), base | DT_CENTER);  // no position or alignment bits
    EXPECT_EQ(custom.LabelFlags(2, false), base | DT_CENTER | DT_BOTTOM);
}

// Value axes carry the decimals their ticks need (at most two), and an axis unit follows the
// far end's label with a space.
TEST(Coordinate, DecimalsTheTicksNeedAndTheUnit)
{
    struct Case {
        const char* name;
        int vertical;
        double minimum;
        double maximum;
        std::vector<std::string> expected;
    };
    // A range of 11.2 over four gaps steps by 2.8 and needs one decimal. The step 1.875 would need
    // three and is capped at two. There 0.625 is an exact tie expected as 0.63, where rounding
    // ties to even would give 0.62.
    const Case cases[] = {
        {"range in metres", 1, 0.0, 11.2, {"11.2", "8.4", "5.6", "2.8", "0.0"}},
        {"whole numbers", 1, 0.0, 100.0, {"100", "75", "50", "25", "0"}},
        {"fitted range, capped at two", 1, -1.25, 6.25, {"6.25", "4.38", "2.50", "0.63", "-1.25"}},
        {"hundredths", 0, 0.0, 1.4, {"0.00", "0.35", "0.70", "1.05", "1.40"}},
        {"gates of 0.7 m", 0, 0.0, 2.8, {"0.0", "0.7", "1.4", "2.1", "2.8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCoordinate axis;
        axis.vertical = c.vertical;
        axis.labelCount = 5;
        axis.minimum = c.minimum;
        axis.maximum = c.maximum;
        axis.SetFont(8, 0xFFFFFF, CCoordinate::kDecimalsForTicks);
        EXPECT_EQ(Labels(axis), c.expected);
    }

    CCoordinate gates;
    gates.labelCount = 6;
    gates.minimum = 0.0;
    gates.maximum = 10.5;
    gates.unit = "m";
    gates.SetFont(8, 0xFFFFFF, 1);  // keeps the unit
    EXPECT_EQ(Labels(gates), (std::vector<std::string>{"0.0", "2.1", "4.2", "6.3", "8.4", "10.5 m"}));
    // Turning the axis moves the maximum to label 0, and the unit goes with it.
    gates.vertical = 1;
    EXPECT_EQ(gates.LabelText(0), "10.5 m");
    EXPECT_EQ(gates.LabelText(5), "0.0");
    gates.AddLabel(0, "far");  // a custom label is shown as given
    EXPECT_EQ(gates.LabelText(0), "far");
}
