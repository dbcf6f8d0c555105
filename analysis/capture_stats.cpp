#include "capture_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bin 0: 0 dB and below; bin j > 0: above (j - 1) / 100 dB and at most j / 100 dB (the
// comparisons made with the same doubles as a threshold of two decimals), so the reports over
// a threshold on the 0.01 dB grid are a sum of whole bins. 0 .. 10 log10(2^31) = 93.3 dB.
constexpr int kHistogramBins = 9400;

// The grid point k / 100 dB as a threshold of two decimals holds it.
inline double GridDb(int k) { return static_cast<double>(k) / 100.0; }

int BinOfDb(double db)
{
    int c = static_cast<int>(std::clamp(std::ceil(db * 100.0), 0.0, double(kHistogramBins - 1)));
    while (c > 0 && !(GridDb(c - 1) < db)) --c;
    while (c < kHistogramBins - 1 && GridDb(c) < db) ++c;
    return c;
}

// The histogram bin of an energy without a logarithm: a table below 2^16; above, a cell of 9
// significant bits (0.2 %, narrower than a bin's 0.23 %, so a cell spans at most two bins) and
// one comparison with the next bin's first energy. Both are built from the conversion itself,
// so every energy lands in the bin of its dB; the tables stay small enough for the first cache.
class BinIndex {
public:
    BinIndex() : m_small(1 << 16), m_cell(15 * kCells), m_edge(kHistogramBins + 1)
    {
        for (int v = 0; v < (1 << 16); ++v) m_small[v] = static_cast<uint16_t>(BinOfDb(EnergyToDb(v)));
        // The first energy of bin b: the first one above the grid point below it.
        m_edge[0] = 0;
        for (int b = 1; b <= kHistogramBins; ++b)
            m_edge[b] = static_cast<uint32_t>(std::clamp<int64_t>(FirstEnergyAboveDb(GridDb(b - 1)), 0, UINT32_MAX));
        for (int e = 16; e <= 30; ++e)
            for (int top = 0; top < kCells; ++top) {
                const int64_t low = (int64_t(1) << e) | (int64_t(top) << (e - kBits));
                m_cell[(e - 16) * kCells + top] = static_cast<uint16_t>(BinOfDb(EnergyToDb(static_cast<int32_t>(low))));
            }
    }
    int operator()(int32_t v) const
    {
        if (v < (1 << 16)) return v <= 0 ? 0 : m_small[v];
        const int e = 31 - __builtin_clz(static_cast<uint32_t>(v));
        const int b = m_cell[(e - 16) * kCells + ((v >> (e - kBits)) & (kCells - 1))];
        return b + (static_cast<uint32_t>(v) >= m_edge[b + 1] && b + 1 < kHistogramBins);
    }

private:
    static constexpr int kBits = 9;
    static constexpr int kCells = 1 << kBits;
    std::vector<uint16_t> m_small, m_cell;
    std::vector<uint32_t> m_edge;
};

const BinIndex& Bins()
{
    static const BinIndex bins;
    return bins;
}

// Nearest rank: the smallest value with at least ceil(q n) values at or below it (q = 0: the
// minimum). A product a rounding error over a whole number is that number (0.7 x 10 is 7 in
// decimal, 7.000000000000001 in binary): levels have at most six decimals.
uint64_t Rank(double q, uint64_t n)
{
    const double r = std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(n) - 1e-6);
    return std::clamp<uint64_t>(static_cast<uint64_t>(r), 1, n);
}

// Products renormalised this often stay far inside a double's range (each factor < 2^31).
constexpr int kRenormaliseEvery = 30;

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
    // The sum of the dB values is 10 log10 of the product of the energies (those above 1): a
    // mantissa and a power of two per gate, one multiplication a value instead of a logarithm.
    std::array<double, kStatsGates> mantissa;
    std::array<int64_t, kStatsGates> exponent{};
    int sinceRenormalised = 0;
    std::array<uint64_t, kStatsGates> above{};
    std::array<int64_t, kStatsGates> firstAbove{};
    std::array<double, kStatsGates> thresholdDb{};
    std::array<std::vector<int32_t>, kStatsGates> exact;
    std::vector<uint32_t> histogram;  // kStatsGates x kHistogramBins once the exact store is full
    const BinIndex& bins = Bins();

    explicit Kind(const double (&thresholds)[kStatsGates])
    {
        maxRaw.fill(std::numeric_limits<int32_t>::min());
        mantissa.fill(1.0);
        for (int g = 0; g < kStatsGates; ++g) {
            thresholdDb[g] = thresholds[g];
            firstAbove[g] = FirstEnergyAboveDb(thresholds[g]);
            exact[g].reserve(1024);
        }
    }

    void ToHistogram()
    {
        histogram.assign(static_cast<size_t>(kStatsGates) * kHistogramBins, 0);
        for (int g = 0; g < kStatsGates; ++g) {
            for (int32_t v : exact[g]) ++histogram[static_cast<size_t>(g) * kHistogramBins + bins(v)];
            std::vector<int32_t>().swap(exact[g]);
        }
    }

    void Add(const int32_t (&e)[kStatsGates], bool keepExact)
    {
        for (int g = 0; g < kStatsGates; ++g) {
            const int32_t v = e[g];
            maxRaw[g] = std::max(maxRaw[g], v);
            mantissa[g] *= v > 1 ? static_cast<double>(v) : 1.0;
            above[g] += v >= firstAbove[g];
            if (keepExact) exact[g].push_back(v);
            else ++histogram[static_cast<size_t>(g) * kHistogramBins + bins(v)];
        }
        if (++sinceRenormalised == kRenormaliseEvery) Renormalise();
    }

    void Renormalise()
    {
        for (int g = 0; g < kStatsGates; ++g) {
            int k = 0;
            mantissa[g] = std::frexp(mantissa[g], &k);
            exponent[g] += k;
        }
        sinceRenormalised = 0;
    }

    double SumDb(int g) const
    {
        return 10.0 * (std::log10(mantissa[g]) + static_cast<double>(exponent[g]) * std::log10(2.0));
    }

    uint64_t CountAbove(int g, double db, uint64_t n) const
    {
        if (histogram.empty()) {
            const int64_t first = FirstEnergyAboveDb(db);
            return static_cast<uint64_t>(std::count_if(exact[g].begin(), exact[g].end(), [&](int32_t v) { return v >= first; }));
        }
        if (db < 0) return n;
        // Over the grid point k: bins k + 1 and up. A threshold between grid points counts from
        // the next point up.
        int k = static_cast<int>(std::ceil(db * 100.0));
        while (k > 0 && !(GridDb(k - 1) < db)) --k;
        while (GridDb(k) < db) ++k;
        uint64_t count = 0;
        const uint32_t* h = &histogram[static_cast<size_t>(g) * kHistogramBins];
        for (int b = k + 1; b < kHistogramBins; ++b) count += h[b];
        return count;
    }

    void Fill(EnergyKindStats* out, uint64_t n, const std::vector<double>& levels) const
    {
        for (int g = 0; g < kStatsGates; ++g) {
            GateEnergyStats& s = out->gates[g];
            out->thresholdDb[g] = thresholdDb[g];
            s.above = above[g];
            s.max = n ? EnergyToDb(maxRaw[g]) : 0.0;
            s.mean = n ? SumDb(g) / static_cast<double>(n) : 0.0;
            s.quantiles.assign(levels.size(), 0.0);
            if (!n) continue;
            if (histogram.empty()) {
                std::vector<int32_t> values = exact[g];
                for (size_t i = 0; i < levels.size(); ++i) {
                    auto at = values.begin() + static_cast<ptrdiff_t>(Rank(levels[i], n) - 1);
                    std::nth_element(values.begin(), at, values.end());
                    s.quantiles[i] = EnergyToDb(*at);
                }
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
                    // The bin's middle, but never past the exact maximum (bin 0 holds 0 dB).
                    s.quantiles[i] = b == 0 ? 0.0 : std::min((b - 0.5) * kQuantileHistogramBinDb, s.max);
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
      m_fps(framesPerSecond > 0 && std::isfinite(framesPerSecond) ? framesPerSecond : kNominalReportsPerSecond)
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

uint64_t CCaptureStats::CountAbove(bool moving, int gate, double thresholdDb) const
{
    if (gate < 0 || gate >= kStatsGates) return 0;
    return (moving ? m_moving : m_motionless)->CountAbove(gate, thresholdDb, m_records);
}

uint64_t PresenceSummary::Reports() const
{
    uint64_t n = 0;
    for (uint64_t r : reports) n += r;
    return n;
}

double PresenceSummary::TargetShare() const
{
    const uint64_t n = Reports();
    return n ? static_cast<double>(TargetReports()) / static_cast<double>(n) : 0.0;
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
