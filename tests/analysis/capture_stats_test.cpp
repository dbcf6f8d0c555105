#include "analysis/capture_stats.h"
#include "analysis/capture_stats_files.h"
#include "analysis/capture_stats_json.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

// Energies of 1 and below, negatives included, become 0 dB, so the logarithm never sees zero or a
// negative number; 1000 gives 30 dB.
double Db(int64_t v) { return v > 1 ? 10.0 * std::log10(static_cast<double>(v)) : 0.0; }

// Records whose energies follow a rule the test knows: gate g, record i.
int32_t MovingEnergy(int g, int i) { return static_cast<int32_t>((i * 7919 + g * 104729) % 200000) - 5; }
// The pattern repeats every 50 records and holds zeros and many equal values, so the quantiles are
// also tested on ties; gate 0 runs from 0 to 49000 in steps of 1000.
int32_t MotionlessEnergy(int g, int i) { return static_cast<int32_t>(((i * 31 + g) % 50) * (g + 1) * 1000); }

RealtimeRecord Record(int i)
{
    RealtimeRecord r;
    // none, moving x2, motionless, none, both
    const uint8_t states[] = {0, 1, 1, 2, 0, 3};
    // Every fifth record also carries bit 0x10 above the state, so the summary comes out right
    // only if it masks the high bits: record 5 holds 0x13 and must count as state 3.
    r.targetState = static_cast<uint8_t>(states[i % 6] | (i % 5 == 0 ? 0x10 : 0));
    r.targetRange = static_cast<uint16_t>((i * 37) % 1300);
    for (int g = 0; g < kStatsGates; ++g) {
        r.moving[g] = MovingEnergy(g, i);
        r.motionless[g] = MotionlessEnergy(g, i);
    }
    return r;
}

// The limit differs by gate (20 dB at gate 0, 30 dB at gate 4), so a mixed-up gate index changes
// the counts.
double Threshold(int g) { return 20.0 + g * 2.5; }

struct Expected {
    double max[kStatsGates], mean[kStatsGates];
    uint64_t above[kStatsGates] = {};
    std::vector<double> values[kStatsGates];
};

// Keeps every value and sorts it, which gives exact quantiles at the cost of memory. n must be
// positive, since the mean divides by it.
Expected Compute(int n, bool moving)
{
    Expected e;
    for (int g = 0; g < kStatsGates; ++g) {
        // -1 lies below 0, the lowest value Db returns, so the first record sets the maximum.
        double sum = 0, mx = -1;
        for (int i = 0; i < n; ++i) {
            const double db = Db(moving ? MovingEnergy(g, i) : MotionlessEnergy(g, i));
            // The mean is taken over decibels, not linear energies: 100 and 10000 average to 30
            // dB, while their mean energy would be about 37 dB.
            sum += db;
            mx = std::max(mx, db);
            e.above[g] += db > Threshold(g);
            e.values[g].push_back(db);
        }
        e.max[g] = mx;
        e.mean[g] = sum / n;
        std::sort(e.values[g].begin(), e.values[g].end());
    }
    return e;
}

// Levels in thousandths, so that ranks come from whole numbers: ceil(permille n / 1000), at
// least 1.
std::vector<double> Levels(const std::vector<int>& permille)
{
    std::vector<double> out;
    out.reserve(permille.size());
    for (int p : permille) out.push_back(p / 1000.0);
    return out;
}

int64_t Rank(int permille, int64_t n) { return std::max<int64_t>(1, (permille * n + 999) / 1000); }

double NearestRank(const std::vector<double>& sorted, int permille)
{
    return sorted[static_cast<size_t>(Rank(permille, static_cast<int64_t>(sorted.size())) - 1)];
}

// Both kinds get the same thresholds because Compute applies Threshold to both; the last argument
// is the report rate that turns counts into seconds.
CaptureStatsResult StatsOf(int n, const std::vector<double>& levels)
{
    double thr[kStatsGates];
    for (int g = 0; g < kStatsGates; ++g) thr[g] = Threshold(g);
    CCaptureStats stats(thr, thr, levels, 10.0);
    for (int i = 0; i < n; ++i) stats.Add(Record(i));
    return stats.Result();
}

void ExpectKind(const EnergyKindStats& k, const Expected& e, const std::vector<int>& levels, double quantileError)
{
    for (int g = 0; g < kStatsGates; ++g) {
        EXPECT_EQ(k.gates[g].max, e.max[g]) << "gate " << g;
        EXPECT_EQ(k.gates[g].above, e.above[g]) << "gate " << g;
        EXPECT_NEAR(k.gates[g].mean, e.mean[g], 1e-9) << "gate " << g;
        for (size_t i = 0; i < levels.size(); ++i) {
            const double want = NearestRank(e.values[g], levels[i]);
            if (quantileError == 0) EXPECT_EQ(k.gates[g].quantiles[i], want) << "gate " << g << " q" << levels[i] << "/1000";
            else EXPECT_NEAR(k.gates[g].quantiles[i], want, quantileError) << "gate " << g << " q" << levels[i] << "/1000";
        }
    }
}

// The numbers of the JSON array that starts right after key (its first occurrence).
std::vector<double> JsonArray(const std::string& json, const std::string& key)
{
    std::vector<double> out;
    const size_t at = json.find(key);
    if (at == std::string::npos) return out;
    const char* p = json.c_str() + at + key.size();
    while (*p && *p != ']') {
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

}  // namespace

TEST(CaptureStats, RecordingsUpToTheExactLimitAreExact)
{
    const std::vector<int> levels = {0, 100, 500, 700, 900, 990, 1000};
    for (const int n : {1000, 10, static_cast<int>(kExactQuantileRecords)}) {
        const CaptureStatsResult s = StatsOf(n, Levels(levels));
        EXPECT_EQ(s.records, static_cast<uint64_t>(n));
        EXPECT_TRUE(s.quantilesExact) << n;
        EXPECT_NE(CaptureStatsJson(s).find("\"quantiles_exact\":true"), std::string::npos) << n;
        ExpectKind(s.moving, Compute(n, true), levels, 0);
        ExpectKind(s.motionless, Compute(n, false), levels, 0);
    }
    EXPECT_FALSE(StatsOf(static_cast<int>(kExactQuantileRecords) + 1, {}).quantilesExact);
}

TEST(CaptureStats, NearestRankOnSmallCounts)
{
    // Reports 1 .. n with energies 100 i: the level's value is the rank's own. At 7 reports and
    // q = 0.9 rounding would give the 6th, the nearest rank is the 7th.
    const struct {
        int n, permille;
    } cases[] = {{7, 900}, {10, 700}, {7, 500}, {7, 0}, {7, 1000}, {100, 990}, {3, 334}, {5, 200}, {1, 500}, {25, 280}, {25, 560}};  // 0.28 x 25 is 7.000000000000001 in binary
    for (const auto& c : cases) {
        double thr[kStatsGates] = {};
        CCaptureStats stats(thr, thr, Levels({c.permille}), 7.0);
        for (int i = 1; i <= c.n; ++i) {
            RealtimeRecord r;
            std::fill(std::begin(r.moving), std::end(r.moving), 100 * i);
            stats.Add(r);
        }
        EXPECT_EQ(stats.Result().moving.gates[0].quantiles[0], Db(100 * Rank(c.permille, c.n)))
            << c.n << " reports at q " << c.permille / 1000.0;
    }
}

TEST(CaptureStats, LongRecordingsKeepMaximaAndCountsExactAndQuantilesWithinTheStatedError)
{
    const std::vector<int> levels = {50, 500, 900, 999};
    const int n = static_cast<int>(kExactQuantileRecords) * 3 + 17;
    const CaptureStatsResult s = StatsOf(n, Levels(levels));
    EXPECT_FALSE(s.quantilesExact);
    ExpectKind(s.moving, Compute(n, true), levels, kQuantileHistogramErrorDb + 1e-12);
    ExpectKind(s.motionless, Compute(n, false), levels, kQuantileHistogramErrorDb + 1e-12);
}

TEST(CaptureStats, CountsOverOtherThresholdsAreExactWithoutASecondReading)
{
    // 20 and 30 dB are the dB of energies 100 and 1000, which the recordings hold: at, not above.
    const double thresholds[] = {0.0, 20.0, 30.0, 30.01, 45.67, 52.99, 96.32};
    for (const int n : {1000, static_cast<int>(kExactQuantileRecords) * 2 + 5}) {
        double thr[kStatsGates];
        for (int g = 0; g < kStatsGates; ++g) thr[g] = Threshold(g);
        CCaptureStats stats(thr, thr, {}, 10.0);
        for (int i = 0; i < n; ++i) stats.Add(Record(i));
        for (const bool moving : {true, false})
            for (const double t : thresholds)
                for (const int g : {0, 7, 15}) {
                    uint64_t want = 0;
                    for (int i = 0; i < n; ++i) want += Db(moving ? MovingEnergy(g, i) : MotionlessEnergy(g, i)) > t;
                    EXPECT_EQ(stats.CountAbove(moving, g, t), want) << n << (moving ? " moving" : " motionless")
                                                                    << " gate " << g << " over " << t;
                }
    }
}

TEST(CaptureStats, AHistogramQuantileIsNeverAboveTheMaximum)
{
    // Every report at 30.0043 dB: its bin's middle, 30.005, lies above it.
    double thr[kStatsGates] = {};
    CCaptureStats stats(thr, thr, {0.5, 1.0}, 7.0);
    RealtimeRecord r;
    std::fill(std::begin(r.moving), std::end(r.moving), 1001);
    for (uint64_t i = 0; i < kExactQuantileRecords + 10; ++i) stats.Add(r);
    const CaptureStatsResult s = stats.Result();
    ASSERT_FALSE(s.quantilesExact);
    EXPECT_EQ(s.moving.gates[2].max, Db(1001));
    EXPECT_EQ(s.moving.gates[2].quantiles[0], Db(1001));
    EXPECT_EQ(s.moving.gates[2].quantiles[1], Db(1001));
}

TEST(CaptureStats, TheRateWhenNoneIsKnownIsTheNominalOne)
{
    for (const double fps : {0.0, -3.0, std::nan(""), HUGE_VAL, 14.0}) {
        double thr[kStatsGates] = {};
        CCaptureStats stats(thr, thr, {}, fps);
        for (int i = 0; i < 70; ++i) stats.Add(RealtimeRecord{});
        const double want = fps == 14.0 ? 14.0 : 7.0;
        EXPECT_EQ(stats.Result().framesPerSecond, want) << fps;
        EXPECT_DOUBLE_EQ(stats.Result().presence.seconds[0], 70.0 / want) << fps;
    }
}

TEST(CaptureStats, StatesOfFourAndAboveAreOtherStatesWithATarget)
{
    // The state byte's low four bits are the state; its high bits say nothing of presence.
    const struct {
        uint8_t state;
        int index;
    } cases[] = {{0x00, 0}, {0x10, 0}, {0xF0, 0}, {0x01, 1}, {0x12, 2}, {0x03, 3}, {0x04, 4}, {0x05, 4}, {0x0F, 4}, {0x14, 4}, {0xFF, 4}};
    for (const auto& c : cases) {
        double thr[kStatsGates] = {};
        CCaptureStats stats(thr, thr, {}, 7.0);
        RealtimeRecord none, r;
        r.targetState = c.state;
        stats.Add(none);
        stats.Add(r);
        const PresenceSummary p = stats.Result().presence;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(p.reports[i], uint64_t((i == 0) + (i == c.index))) << "state " << int(c.state) << " index " << i;
        EXPECT_EQ(p.TargetReports(), c.index ? 1u : 0u) << int(c.state);
        EXPECT_DOUBLE_EQ(p.TargetShare(), c.index ? 0.5 : 0.0) << int(c.state);
        EXPECT_EQ(p.detections, c.index ? 1u : 0u) << int(c.state);
    }
}

TEST(CaptureStats, PresenceSummary)
{
    const int n = 600;
    const CaptureStatsResult s = StatsOf(n, {});
    // The state pattern none, moving, moving, motionless, none, both: 100 of each cycle.
    EXPECT_EQ(s.presence.reports[0], 200u);
    EXPECT_EQ(s.presence.reports[1], 200u);
    EXPECT_EQ(s.presence.reports[2], 100u);
    EXPECT_EQ(s.presence.reports[3], 100u);
    EXPECT_EQ(s.presence.reports[4], 0u);
    EXPECT_DOUBLE_EQ(s.presence.seconds[1], 20.0);  // 200 reports at 10 a second
    EXPECT_EQ(s.presence.detections, 200u);  // two arrivals a cycle
    uint64_t expected[kStatsRangeBins] = {};
    for (int i = 0; i < n; ++i)
        if (Record(i).targetState & 0x0F) ++expected[std::min((i * 37) % 1300 / 70, kStatsRangeBins - 1)];
    for (int b = 0; b < kStatsRangeBins; ++b) EXPECT_EQ(s.presence.rangeHistogram[b], expected[b]) << "bin " << b;
}

TEST(CaptureStats, ThresholdsCountOnlyWhatIsStrictlyAbove)
{
    // An energy of exactly a threshold's linear value is at it, not above.
    const struct {
        double db;
        int32_t energy;
        bool above;
    } cases[] = {{30.0, 1000, false}, {30.0, 1001, true}, {0.0, 1, false}, {0.0, 2, true}, {0.0, -5, false}, {20.0, 100, false}, {19.99, 100, true}};
    for (const auto& c : cases) {
        double thr[kStatsGates];
        std::fill(std::begin(thr), std::end(thr), c.db);
        CCaptureStats stats(thr, thr, {}, 7.0);
        RealtimeRecord r;
        std::fill(std::begin(r.moving), std::end(r.moving), c.energy);
        stats.Add(r);
        EXPECT_EQ(stats.Result().moving.gates[3].above, c.above ? 1u : 0u) << c.db << " dB, energy " << c.energy;
    }
}

TEST(CaptureStats, FilesAreReadAsOneRunAndTheJsonCarriesTheNumbers)
{
    TempFolder t;
    std::vector<std::string> files;
    for (int f = 0; f < 2; ++f) {
        files.push_back(t / ("c" + std::to_string(f) + ".dat"));
        std::ofstream out(files.back(), std::ios::binary);
        out << "\x01\x02stray";
        for (int i = 0; i < 50; ++i) {
            const auto frame = BuildReportFrame(EncodeRealtimeRecord(Record(f * 50 + i)));
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
    }
    RadarOperatorConfig config;
    const CaptureStatsRun run = StatsOfCaptureFiles(files, config, {0.5}, 7.0);
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(run.stats.records, 100u);
    EXPECT_EQ(run.counters.recordsDecoded, 100u);
    const CaptureStatsResult direct = [] {
        RadarOperatorConfig c;
        CCaptureStats s(c.TriggerGateThreshold, c.MotionlessHoldGateThreshold, {0.5}, 7.0);
        for (int i = 0; i < 100; ++i) s.Add(Record(i));
        return s.Result();
    }();
    EXPECT_EQ(CaptureStatsJson(run.stats), CaptureStatsJson(direct));
    const std::string json = CaptureStatsJson(run.stats);
    // The maximum and the mean of dB under their names, against the test's own of the 100 records.
    const Expected moving = Compute(100, true);
    const std::vector<double> max = JsonArray(json, "\"moving\":{\"max\":["), mean = JsonArray(json, "],\"mean\":[");
    ASSERT_EQ(max.size(), 16u);
    ASSERT_EQ(mean.size(), 16u);
    for (int g = 0; g < kStatsGates; ++g) {
        EXPECT_NEAR(max[g], moving.max[g], 0.005) << g;
        EXPECT_NEAR(mean[g], moving.mean[g], 0.005) << g;
        EXPECT_GT(moving.max[g] - moving.mean[g], 1.0) << g;  // the two can be told apart
    }
    for (const char* key : {"\"records\":100", "\"quantile_levels\":[0.5]", "\"moving\":{\"max\":[", "\"q\":[[",
                            "\"presence\":{\"reports\":{\"none\":", "\"range_histogram\":["})
        EXPECT_NE(json.find(key), std::string::npos) << key;

    EXPECT_FALSE(StatsOfCaptureFiles({files[0], t / "missing.dat"}, config, {}, 7.0).ok);
}
