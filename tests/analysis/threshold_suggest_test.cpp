#include "analysis/threshold_suggest.h"
#include "analysis/threshold_suggest_files.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

namespace {

CaptureStatsResult Room(double maxDb, double q90Db)
{
    CaptureStatsResult s;
    s.records = 100;
    s.presence.reports[0] = 100;
    s.quantileLevels = {0.9};
    for (int g = 0; g < kStatsGates; ++g) {
        s.moving.gates[g].max = maxDb + g;
        s.moving.gates[g].quantiles = {q90Db + g};
        s.motionless.gates[g].max = maxDb + 1 + g;
        s.motionless.gates[g].quantiles = {q90Db + 1 + g};
    }
    return s;
}

double Db(int32_t v) { return v > 1 ? 10.0 * std::log10(static_cast<double>(v)) : 0.0; }

}  // namespace

TEST(ThresholdSuggest, TheGridRoundsUpAndTheMarginCheckAgrees)
{
    const struct {
        double db;
        double up;  // written out as the parameter file would hold it
    } rounding[] = {
        {23.0, 23.00},
        {20.0 + 3.0, 23.00},
        {26.9943 + 3.0, 30.00},  // rounded to the nearest it kept only 2.9957 dB
        {10.0 * std::log10(500.0) + 3.0, 29.99},  // 29.98970...
        {0.1 + 0.2, 0.30},  // 0.30000000000000004: float noise, on the point
        {29.99 + 1e-7, 29.99},  // under the tolerance
        {29.99 + 1e-5, 30.00},
        {0.0, 0.00},
        {96.315, 96.32},
    };
    for (const auto& c : rounding) {
        EXPECT_DOUBLE_EQ(RoundUpToThresholdGrid(c.db), c.up) << c.db;
        EXPECT_TRUE(ThresholdKeepsMargin(RoundUpToThresholdGrid(c.db), c.db, 0.0)) << c.db;
    }
    const struct {
        double threshold, statistic, margin;
        bool keeps;
    } checks[] = {
        {23.00, 20.0, 3.0, true},
        {22.99, 20.0, 3.0, false},
        {3.00, 0.0, 3.00, true},
        {30.00, 26.9943, 3.0, true},
        {29.99, 26.9943, 3.0, false},
        // What the module gives back of 29.99 (10 log10 of its whole linear 997.7 -> 998): the
        // files hold it as 29.99 again.
        {10.0 * std::log10(998.0), 26.98, 3.0, true},
        {NAN, 20.0, 3.0, false},
        {23.0, NAN, 3.0, false},
    };
    for (const auto& c : checks)
        EXPECT_EQ(ThresholdKeepsMargin(c.threshold, c.statistic, c.margin), c.keeps)
            << c.threshold << " against " << c.statistic << " + " << c.margin;

    // Any statistic and margin: the suggestion is the lowest point of the grid at or above
    // their sum, and exactly that point passes the check (the one below does not).
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> energy(0, 1 << 30);
    const double margins[] = {0.0, 0.5, 3.0, 3.33, 10.0};
    for (int i = 0; i < 2000; ++i) {
        const double statistic = Db(energy(random)), margin = margins[i % 5];
        const double t = RoundUpToThresholdGrid(statistic + margin);
        EXPECT_GE(t, statistic + margin - kThresholdGridToleranceDb) << statistic << " + " << margin;
        EXPECT_LT(t - 0.01, statistic + margin) << statistic << " + " << margin;
        EXPECT_DOUBLE_EQ(t * 100.0, std::round(t * 100.0));
        EXPECT_TRUE(ThresholdKeepsMargin(t, statistic, margin)) << statistic << " + " << margin;
        EXPECT_FALSE(ThresholdKeepsMargin(t - 0.01, statistic, margin)) << statistic << " + " << margin;
    }
}

TEST(ThresholdSuggest, StatisticPlusMarginRoundedUpAndHeldToTheLimits)
{
    RadarOperatorConfig base;
    base.DetectRangeMax = 6.3;
    const struct {
        double max, q90, margin, quantile;
        double trigger0, motionless0, trigger15;
    } cases[] = {
        {20.0, 15.0, 3.0, -1, 23.0, 24.0, 38.0},
        {20.0, 15.0, 3.0, 0.9, 18.0, 19.0, 33.0},
        {20.004, 15.0, 2.0, -1, 22.01, 23.01, 37.01},  // up, never below the margin
        {20.0, 15.0, 0.0, -1, 20.0, 21.0, 35.0},  // a margin of 0: the maximum itself
        {90.0, 15.0, 3.0, -1, 93.0, 94.0, 96.32},  // held at the page's maximum
    };
    for (const auto& c : cases) {
        const ThresholdSuggestion s = SuggestThresholds(Room(c.max, c.q90), {c.margin, c.quantile}, base);
        EXPECT_DOUBLE_EQ(s.config.TriggerGateThreshold[0], c.trigger0) << c.max;
        EXPECT_DOUBLE_EQ(s.config.MotionlessHoldGateThreshold[0], c.motionless0) << c.max;
        EXPECT_DOUBLE_EQ(s.config.TriggerGateThreshold[15], c.trigger15) << c.max;
        EXPECT_DOUBLE_EQ(s.config.HoldGateThreshold[15], c.trigger15) << c.max;  // hold follows trigger
        EXPECT_DOUBLE_EQ(s.config.DetectRangeMax, 6.3);  // the rest is the base's
        EXPECT_EQ(s.warnings.empty(), c.max < 80) << c.max;
        EXPECT_FALSE(s.emptyHasTargets);
    }
}

TEST(ThresholdSuggest, AnEmptyRoomWithTargetsInMoreThanTheLimitIsNoEmptyRoom)
{
    const struct {
        uint64_t none, moving, motionless, both, other;
        bool above;
    } cases[] = {
        {95, 5, 0, 0, 0, false},  // exactly the limit
        {94, 6, 0, 0, 0, true},
        {19, 0, 0, 1, 0, false},
        {94, 0, 0, 0, 6, true},
        {93, 2, 2, 2, 1, true},
        {0, 194, 0, 0, 0, true},
        {0, 0, 0, 0, 0, false},
        {950, 0, 50, 0, 0, false},
        {949, 0, 51, 0, 0, true},
    };
    for (const auto& c : cases) {
        CaptureStatsResult room = Room(20, 15);
        room.presence.reports = {c.none, c.moving, c.motionless, c.both, c.other};
        const uint64_t n = c.none + c.moving + c.motionless + c.both + c.other, targets = n - c.none;
        EXPECT_EQ(TargetShareAboveEmptyRoomLimit(room.presence), c.above) << targets << " of " << n;
        const ThresholdSuggestion s = SuggestThresholds(room, {}, RadarOperatorConfig{});
        EXPECT_EQ(s.emptyHasTargets, c.above) << targets << " of " << n;
        EXPECT_EQ(s.emptyTargetReports, targets);
        EXPECT_DOUBLE_EQ(s.emptyTargetShare, n ? double(targets) / double(n) : 0.0);
        EXPECT_EQ(!s.warnings.empty() && s.warnings.back().find("not an empty room") != std::string::npos, c.above);
    }
    EXPECT_DOUBLE_EQ(kEmptyRoomTargetShareLimit, 0.05);
}

TEST(ThresholdSuggest, FalseTriggersAreTheMovingEnergyOverTheNewTriggerThreshold)
{
    // At the median plus 0.5 dB the moving and the motionless energies cross their new
    // thresholds a different number of times; both counted here from the values.
    for (const int n : {101, 70001}) {
        RadarOperatorConfig base;
        CCaptureStats room(base.TriggerGateThreshold, base.MotionlessHoldGateThreshold, {0.5}, 7.0);
        std::vector<int32_t> moving, motionless;
        for (int i = 0; i < n; ++i) {
            RealtimeRecord r;
            const int32_t m = 200 + (i * 37) % 800, still = 300 + (i % 101) * (i % 101) % 101 * (i % 3 ? 1 : 40);
            std::fill(std::begin(r.moving), std::end(r.moving), m);
            std::fill(std::begin(r.motionless), std::end(r.motionless), still);
            moving.push_back(m);
            motionless.push_back(still);
            room.Add(r);
        }
        ThresholdSuggestion s = SuggestThresholds(room.Result(), {0.5, 0.5}, base);
        CountEmptyRoom(room, &s);
        uint64_t overTrigger = 0, overMotionless = 0;
        for (int i = 0; i < n; ++i) {
            overTrigger += Db(moving[i]) > s.gates[6].trigger;
            overMotionless += Db(motionless[i]) > s.gates[6].motionless;
        }
        ASSERT_NE(overTrigger, overMotionless) << n;
        EXPECT_EQ(s.gates[6].emptyTriggers, overTrigger) << n;
        EXPECT_EQ(s.gates[6].emptyMotionless, overMotionless) << n;
    }
}

TEST(ThresholdSuggest, WalkCountsAndGatesItNeverReaches)
{
    ThresholdSuggestion s = SuggestThresholds(Room(20, 15), {}, RadarOperatorConfig{});
    CaptureStatsResult walk;
    walk.records = 50;
    for (int g = 0; g < kStatsGates; ++g) {
        // Gate 4 once: reached.
        walk.moving.gates[g].above = g < 4 ? 0 : g == 4 ? 1
                                                        : 10 + g;
        walk.moving.gates[g].max = g < 4 ? 21.0 : 40.0;
        walk.motionless.gates[g].above = g;
    }
    CountWalk(walk, &s);
    EXPECT_TRUE(s.haveWalk);
    EXPECT_EQ(s.walkRecords, 50u);
    EXPECT_FALSE(s.gates[3].walkReaches);
    EXPECT_TRUE(s.gates[4].walkReaches);
    EXPECT_EQ(s.gates[4].walkTriggers, 1u);
    EXPECT_EQ(s.gates[9].walkTriggers, 19u);
    EXPECT_EQ(s.gates[9].walkMotionless, 9u);
    ASSERT_EQ(s.warnings.size(), 4u);
    EXPECT_NE(s.warnings[0].find("gate 0: the walk-through never reaches it"), std::string::npos) << s.warnings[0];
}

TEST(ThresholdSuggest, FromFilesTheWalkAndTheEmptyRoomMustHoldReports)
{
    TempFolder t;
    const std::string room = t / "room.dat", text = t / "text.dat";
    {
        std::ofstream out(room, std::ios::binary);
        for (int i = 0; i < 20; ++i) {
            RealtimeRecord r;
            std::fill(std::begin(r.moving), std::end(r.moving), 100 + i);
            const auto frame = BuildReportFrame(EncodeRealtimeRecord(r));
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
        std::ofstream(text) << "no reports here";
    }
    const struct {
        std::vector<std::string> empty, walk;
        SuggestFilesOutcome outcome;
    } cases[] = {
        {{room}, {}, SuggestFilesOutcome::Ok},
        {{room}, {room}, SuggestFilesOutcome::Ok},
        {{text}, {}, SuggestFilesOutcome::EmptyHasNoReports},
        {{room}, {text}, SuggestFilesOutcome::WalkHasNoReports},
        {{room}, {t / "missing.dat"}, SuggestFilesOutcome::Unreadable},
    };
    for (const auto& c : cases) {
        const SuggestFilesRun run = SuggestThresholdsFromFiles(c.empty, c.walk, {}, RadarOperatorConfig{}, 7.0);
        EXPECT_EQ(run.outcome, c.outcome) << c.empty[0] << " " << (c.walk.empty() ? "" : c.walk[0]);
    }
    const SuggestFilesRun ok = SuggestThresholdsFromFiles({room}, {}, {}, RadarOperatorConfig{}, 7.0);
    EXPECT_DOUBLE_EQ(ok.suggestion.gates[0].trigger, RoundUpToThresholdGrid(Db(119) + 3.0));
    EXPECT_EQ(ok.empty.records, 20u);

    // Raised before or while reading: nothing comes of it.
    std::atomic<int> stop{1};
    EXPECT_EQ(SuggestThresholdsFromFiles({room}, {room}, {}, RadarOperatorConfig{}, 7.0, &stop).outcome,
              SuggestFilesOutcome::Interrupted);
    const CaptureStatsRun stats = StatsOfCaptureFiles({room}, RadarOperatorConfig{}, {}, 7.0, &stop);
    EXPECT_FALSE(stats.ok);
    EXPECT_TRUE(stats.interrupted);
    EXPECT_EQ(stats.stats.records, 0u);
}
