#include "capture_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// dB of every energy below 2^16 from the conversion itself, so the table is exact.
constexpr int kTableSize = 1 << 16;
const double* DbTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(kTableSize);
        for (int v = 0; v < kTableSize; ++v) t[v] = EnergyToDb(v);
        return t;
    }();
    return table.data();
}

inline double Db(int32_t v, const double* table)
{
    return v >= 0 && v < kTableSize ? table[v] : EnergyToDb(v);
}

// 0 .. 10 log10(2^31) = 93.3 dB.
constexpr int kHistogramBins = 9400;

inline int Bin(double db)
{
    const int b = static_cast<int>(db / kQuantileHistogramBinDb);
    return std::clamp(b, 0, kHistogramBins - 1);
}

// Nearest rank: the smallest value with at least ceil(q n) values at or below it (q = 0: the
// minimum).
uint64_t Rank(double q, uint64_t n)
{
    const double r = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(n));
    return std::clamp<uint64_t>(static_cast<uint64_t>(r), 1, n);
}

}  // namespace

int64_t FirstEnergyAboveDb(double db)
{
    int64_t lo = std::numeric_limits<int32_t>::min(), hi = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    // EnergyToDb is non-decreasing: the first v with EnergyToDb(v) > db.
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (EnergyToDb(static_cast<int32_t>(mid)) > db) hi = mid;
        else lo = mid + 1;
    }
    return lo;
}

struct CCaptureStats::Kind {
    std::array<int32_t, kStatsGates> maxRaw;
    std::array<double, kStatsGates> sumDb{};
    std::array<uint64_t, kStatsGates> above{};
    std::array<int64_t, kStatsGates> firstAbove{};
    std::array<double, kStatsGates> thresholdDb{};
    std::array<std::vector<int32_t>, kStatsGates> exact;
    std::vector<uint32_t> histogram;  // kStatsGates x kHistogramBins once the exact store is full
    const double* table = DbTable();

    explicit Kind(const double (&thresholds)[kStatsGates])
    {
        maxRaw.fill(std::numeric_limits<int32_t>::min());
        for (int g = 0; g < kStatsGates; ++g) {
            thresholdDb[g] = thresholds[g];
            firstAbove[g] = FirstEnergyAboveDb(thresholds[g]);
        }
    }

    void ToHistogram()
    {
        histogram.assign(static_cast<size_t>(kStatsGates) * kHistogramBins, 0);
        for (int g = 0; g < kStatsGates; ++g) {
            for (int32_t v : exact[g]) ++histogram[static_cast<size_t>(g) * kHistogramBins + Bin(Db(v, table))];
            std::vector<int32_t>().swap(exact[g]);
        }
    }

    void Add(const int32_t (&e)[kStatsGates], bool keepExact)
    {
        for (int g = 0; g < kStatsGates; ++g) {
            const int32_t v = e[g];
            const double db = Db(v, table);
            maxRaw[g] = std::max(maxRaw[g], v);
            sumDb[g] += db;
            above[g] += v >= firstAbove[g];
            if (keepExact) exact[g].push_back(v);
            else ++histogram[static_cast<size_t>(g) * kHistogramBins + Bin(db)];
        }
    }

    void Fill(EnergyKindStats* out, uint64_t n, const std::vector<double>& levels) const
    {
        for (int g = 0; g < kStatsGates; ++g) {
            GateEnergyStats& s = out->gates[g];
            out->thresholdDb[g] = thresholdDb[g];
            s.above = above[g];
            s.max = n ? EnergyToDb(maxRaw[g]) : 0.0;
            s.mean = n ? sumDb[g] / static_cast<double>(n) : 0.0;
            s.quantiles.assign(levels.size(), 0.0);
            if (!n) continue;
            if (histogram.empty()) {
                std::vector<int32_t> sorted = exact[g];
                std::sort(sorted.begin(), sorted.end());
                for (size_t i = 0; i < levels.size(); ++i) s.quantiles[i] = EnergyToDb(sorted[Rank(levels[i], n) - 1]);
            } else {
                const uint32_t* h = &histogram[static_cast<size_t>(g) * kHistogramBins];
                for (size_t i = 0; i < levels.size(); ++i) {
                    const uint64_t want = Rank(levels[i], n);
                    uint64_t seen = 0;
                    int b = 0;
                    for (; b < kHistogramBins - 1; ++b) {
                        seen += h[b];
                        if (seen >= want) break;
                    }
                    // The bin's middle, but never past the exact maximum.
                    s.quantiles[i] = std::min((b + 0.5) * kQuantileHistogramBinDb, s.max);
                }
            }
        }
    }
};

CCaptureStats::CCaptureStats(const double (&triggerDb)[kStatsGates], const double (&motionlessDb)[kStatsGates],
                             std::vector<double> quantiles, double framesPerSecond)
    : m_moving(std::make_unique<Kind>(triggerDb)),
      m_motionless(std::make_unique<Kind>(motionlessDb)),
      m_levels(std::move(quantiles)),
      m_fps(framesPerSecond > 0 && std::isfinite(framesPerSecond) ? framesPerSecond : 7.0)
{
}

CCaptureStats::~CCaptureStats() = default;

void CCaptureStats::Add(const RealtimeRecord& r)
{
    if (m_records == kExactQuantileRecords) {
        m_moving->ToHistogram();
        m_motionless->ToHistogram();
    }
    const bool exact = m_records < kExactQuantileRecords;
    m_moving->Add(r.moving, exact);
    m_motionless->Add(r.motionless, exact);
    ++m_records;

    const int state = PresenceState(r.targetState);
    ++m_presence.reports[std::min(state, 4)];
    if (state != 0) {
        if (m_lastState == 0) ++m_presence.detections;
        const int bin = std::min(static_cast<int>(r.targetRange / kStatsRangeBinCm), kStatsRangeBins - 1);
        ++m_presence.rangeHistogram[bin];
    }
    m_lastState = state;
}

CaptureStatsResult CCaptureStats::Result() const
{
    CaptureStatsResult out;
    out.records = m_records;
    out.framesPerSecond = m_fps;
    out.quantileLevels = m_levels;
    out.quantilesExact = m_records <= kExactQuantileRecords;
    m_moving->Fill(&out.moving, m_records, m_levels);
    m_motionless->Fill(&out.motionless, m_records, m_levels);
    out.presence = m_presence;
    for (size_t i = 0; i < out.presence.reports.size(); ++i)
        out.presence.seconds[i] = static_cast<double>(out.presence.reports[i]) / m_fps;
    return out;
}
