/*
 * Feeds hand-made capture statistics to the threshold suggestion and checks the result: a
 * statistic per gate plus a margin, rounded and capped, with the other settings taken from a base
 * configuration. The second test counts a walk recording against a suggestion, which therefore has
 * to be made first, and expects a warning for each gate the walk does not reach.
 */
#include "analysis/threshold_suggest.h"

#include <gtest/gtest.h>

namespace {

// Values rise by 1 dB per gate and motionless lies 1 dB above moving, so a swapped gate or kind
// shows up as a wrong number.
CaptureStatsResult Room(double maxDb, double q90Db)
{
    CaptureStatsResult s;
    s.records = 100;
    s.quantileLevels = {0.9};
    for (int g = 0; g < kStatsGates; ++g) {
        s.moving.gates[g].max = maxDb + g;
        s.moving.gates[g].quantiles = {q90Db + g};
        s.motionless.gates[g].max = maxDb + 1 + g;
        s.motionless.gates[g].quantiles = {q90Db + 1 + g};
    }
    return s;
}

}  // namespace

TEST(ThresholdSuggest, StatisticPlusMarginHeldToTheLimitsWithTwoDecimals)
{
    RadarOperatorConfig base;
    base.DetectRangeMax = 6.3;
    const struct {
        // Quantile -1 selects the maximum, 0.9 the stored quantile: gate 0 gives 20 + 3 = 23 or 15
        // + 3 = 18. In the last row gate 15 would reach 90 + 15 + 3 = 108 and is held at 96.32.
        double max, q90, margin, quantile;
        double trigger0, motionless0, trigger15;
    } cases[] = {
        {20.0, 15.0, 3.0, -1, 23.0, 24.0, 38.0},
        {20.0, 15.0, 3.0, 0.9, 18.0, 19.0, 33.0},
        {20.004, 15.0, 2.0, -1, 22.0, 23.0, 37.0},   // rounded as the files keep it
        {90.0, 15.0, 3.0, -1, 93.0, 94.0, 96.32},    // held at the page's maximum
    };
    for (const auto& c : cases) {
        const ThresholdSuggestion s = SuggestThresholds(Room(c.max, c.q90), {c.margin, c.quantile}, base);
        EXPECT_DOUBLE_EQ(s.config.TriggerGateThreshold[0], c.trigger0) << c.max;
        EXPECT_DOUBLE_EQ(s.config.MotionlessHoldGateThreshold[0], c.motionless0) << c.max;
        EXPECT_DOUBLE_EQ(s.config.TriggerGateThreshold[15], c.trigger15) << c.max;
        EXPECT_DOUBLE_EQ(s.config.HoldGateThreshold[15], c.trigger15) << c.max;  // hold follows trigger
        EXPECT_DOUBLE_EQ(s.config.DetectRangeMax, 6.3);                        // the rest is the base's
        // A warning is expected just for the row that runs into the cap.
        EXPECT_EQ(s.warnings.empty(), c.max < 80) << c.max;
    }
}

TEST(ThresholdSuggest, WalkCountsAndGatesItNeverReaches)
{
    ThresholdSuggestion s = SuggestThresholds(Room(20, 15), {}, RadarOperatorConfig{});
    CaptureStatsResult walk;
    walk.records = 50;
    for (int g = 0; g < kStatsGates; ++g) {
        // Gates 0 to 3 have no moving record above the threshold, which makes the four warnings
        // expected below; gate 9 gets 10 + 9 = 19 triggers.
        walk.moving.gates[g].above = g < 4 ? 0 : 10 + g;
        walk.moving.gates[g].max = g < 4 ? 21.0 : 40.0;
        walk.motionless.gates[g].above = g;
    }
    CountWithSuggestion(walk, true, &s);
    EXPECT_TRUE(s.haveWalk);
    EXPECT_EQ(s.walkRecords, 50u);
    EXPECT_FALSE(s.gates[3].walkReaches);
    EXPECT_TRUE(s.gates[4].walkReaches);
    EXPECT_EQ(s.gates[9].walkTriggers, 19u);
    EXPECT_EQ(s.gates[9].walkMotionless, 9u);
    ASSERT_EQ(s.warnings.size(), 4u);
    EXPECT_NE(s.warnings[0].find("gate 0: the walk-through never reaches it"), std::string::npos) << s.warnings[0];
}
