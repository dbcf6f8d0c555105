/*
 * Checks streaming energy statistics against a plain second computation of the same numbers.
 * Synthetic records follow fixed formulas in gate and record index, so Compute can rebuild the
 * energies without the class, while StatsOf feeds the same records one by one through
 * CCaptureStats. ExpectKind then compares the two, with no tolerance on quantiles for a short run
 * and a stated error for a long one. The remaining tests cover presence counts, the strict
 * threshold comparison, and capture files read in sequence and turned into JSON.
 */
#include "analysis/capture_stats.h"
#include "analysis/capture_stats_files.h"
#include "analysis/capture_stats_json.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Takes the value at rank ceil(q * n), held to 1..n: with 1000 values, q = 0.5 gives rank 500,
// index 499. Without the lower bound q = 0 would give rank 0 and index -1. The list must be sorted
// and not empty.
double NearestRank(const std::vector<double>& sorted, double q)
{
    const size_t r = std::max<size_t>(1, static_cast<size_t>(std::ceil(q * sorted.size())));
    return sorted[std::min(r, sorted.size()) - 1];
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

// Maxima are compared without tolerance, so the class has to convert energies with the same
// arithmetic as Db; the mean gets 1e-9 for rounding in the sum.
void ExpectKind(const EnergyKindStats& k, const Expected& e, const std::vector<double>& levels, double quantileError)
{
    for (int g = 0; g < kStatsGates; ++g) {
        EXPECT_EQ(k.gates[g].max, e.max[g]) << "gate " << g;
        EXPECT_EQ(k.gates[g].above, e.above[g]) << "gate " << g;
        EXPECT_NEAR(k.gates[g].mean, e.mean[g], 1e-9) << "gate " << g;
        for (size_t i = 0; i < levels.size(); ++i) {
            const double want = NearestRank(e.values[g], levels[i]);
            if (quantileError == 0) EXPECT_EQ(k.gates[g].quantiles[i], want) << "gate " << g << " q" << levels[i];
            else EXPECT_NEAR(k.gates[g].quantiles[i], want, quantileError) << "gate " << g << " q" << levels[i];
        }
    }
}

}  // namespace

TEST(CaptureStats, SmallRecordingsAreExact)
{
    // The ends 0.0 and 1.0 exercise the clamped ranks: the smallest and the largest value.
    const std::vector<double> levels = {0.0, 0.1, 0.5, 0.9, 0.99, 1.0};
    const int n = 1000;
    const CaptureStatsResult s = StatsOf(n, levels);
    EXPECT_EQ(s.records, 1000u);
    EXPECT_TRUE(s.quantilesExact);
    ExpectKind(s.moving, Compute(n, true), levels, 0);
    ExpectKind(s.motionless, Compute(n, false), levels, 0);
}

TEST(CaptureStats, LongRecordingsKeepMaximaAndCountsExactAndQuantilesWithinTheStatedError)
{
    const std::vector<double> levels = {0.05, 0.5, 0.9, 0.999};
    const int n = static_cast<int>(kExactQuantileRecords) * 3 + 17;
    const CaptureStatsResult s = StatsOf(n, levels);
    EXPECT_FALSE(s.quantilesExact);
    // Only the quantiles get the histogram's error; the extra 1e-12 absorbs rounding when a value
    // sits right at that bound.
    ExpectKind(s.moving, Compute(n, true), levels, kQuantileHistogramErrorDb + 1e-12);
    ExpectKind(s.motionless, Compute(n, false), levels, kQuantileHistogramErrorDb + 1e-12);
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
    // An arrival is a step from none to some target, which happens at records 1 and 5 of a cycle;
    // the change from moving to motionless adds none.
    EXPECT_EQ(s.presence.detections, 200u);         // two arrivals a cycle
    // Bins are 70 range units wide and count records with a target: record 39 is motionless at
    // range 143 and falls in bin 2. The last bin takes whatever lies beyond.
    uint64_t expected[kStatsRangeBins] = {};
    for (int i = 0; i < n; ++i)
        if (Record(i).targetState & 0x0F) ++expected[std::min((i * 37) % 1300 / 70, kStatsRangeBins - 1)];
    for (int b = 0; b < kStatsRangeBins; ++b) EXPECT_EQ(s.presence.rangeHistogram[b], expected[b]) << "bin " << b;
}

TEST(CaptureStats, ThresholdsCountOnlyWhatIsStrictlyAbove)
{
    // An energy of exactly a threshold's linear value is at it, not above.
    const struct {
        // Energies 1 and -5 both convert to 0 dB, so a 0 dB threshold is first passed by energy 2.
        double db;
        int32_t energy;
        bool above;
    } cases[] = {{30.0, 1000, false}, {30.0, 1001, true}, {0.0, 1, false}, {0.0, 2, true}, {0.0, -5, false},
                 {20.0, 100, false}, {19.99, 100, true}};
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
        // Bytes that belong to no frame open each file, so the reader has to get past them and
        // still decode all 50 records.
        out << "\x01\x02stray";
        for (int i = 0; i < 50; ++i) {
            // Numbering runs on across the files, so together they hold records 0 to 99, the same
            // sequence the direct computation adds below.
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
        // Moving energies are held against the trigger thresholds and motionless ones against the
        // motionless hold thresholds; swapping the two would make the JSON texts differ wherever
        // the counts do.
        CCaptureStats s(c.TriggerGateThreshold, c.MotionlessHoldGateThreshold, {0.5}, 7.0);
        for (int i = 0; i < 100; ++i) s.Add(Record(i));
        return s.Result();
    }();
    EXPECT_EQ(CaptureStatsJson(run.stats), CaptureStatsJson(direct));
    const std::string json = CaptureStatsJson(run.stats);
    for (const char* key : {"\"records\":100", "\"quantile_levels\":[0.5]", "\"moving\":{\"max\":[", "\"q\":[[",
                            "\"presence\":{\"reports\":{\"none\":", "\"range_histogram\":["})
        EXPECT_NE(json.find(key), std::string::npos) << key;

    // One missing file fails the whole run, even though the first file is readable.
    EXPECT_FALSE(StatsOfCaptureFiles({files[0], t / "missing.dat"}, config, {}, 7.0).ok);
}
