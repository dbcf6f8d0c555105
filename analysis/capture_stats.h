// Statistics of a recording, per range gate and for the presence it shows: one pass over the
// reports, memory bounded whatever the recording's length.
//
// Per gate and per energy kind (moving, motionless), in dB (the replay's own conversion):
// maximum, mean of the dB values (a geometric mean of the energies), the chosen quantiles and
// the number of reports above the gate's threshold (strictly above, as the module triggers).
// Quantiles are exact (nearest rank of the values) up to kExactQuantileRecords reports; beyond
// that they come from a histogram of 0.01 dB bins and lie within kQuantileHistogramErrorDb of
// the exact value, never above the maximum. Maxima and counts are always exact, and so are
// the counts over any other threshold of two decimals (CountAbove).
#pragma once

#include "params/core/radar_nominal.h"
#include "realtime/core/realtime_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

constexpr int kStatsGates = kRealtimeGates;
constexpr uint64_t kExactQuantileRecords = 65536;
constexpr double kQuantileHistogramBinDb = 0.01;
constexpr double kQuantileHistogramErrorDb = 0.005;  // half a bin: the bin's middle is reported
// The quantile levels shown when none are chosen (stats, the report).
inline const std::vector<double> kDefaultQuantileLevels = {0.5, 0.9, 0.99};
// Range histogram: bins of one gate's width, the last one for everything beyond the 16th gate.
constexpr int kStatsRangeBinCm = static_cast<int>(kNominalGateMetres * 100.0 + 0.5);  // NOLINT(bugprone-incorrect-roundings): std::lround is not constexpr; a positive value
constexpr int kStatsRangeBins = kStatsGates + 1;

struct GateEnergyStats {
    double max = 0;
    double mean = 0;
    std::vector<double> quantiles;  // one per requested quantile
    uint64_t above = 0;  // reports strictly above the threshold
};

struct EnergyKindStats {
    std::array<GateEnergyStats, kStatsGates> gates;
    std::array<double, kStatsGates> thresholdDb{};
};

struct PresenceSummary {
    // Reports per presence state (low four bits of the state byte): 0 none, 1 moving,
    // 2 motionless, 3 moving and motionless; any other value in [4].
    std::array<uint64_t, 5> reports{};
    std::array<double, 5> seconds{};
    uint64_t detections = 0;  // changes from no target (or the start) to a target
    std::array<uint64_t, kStatsRangeBins> rangeHistogram{};  // reports with a target, by range

    uint64_t Reports() const;
    // Reports with a target (any state but none), and their share of all reports (0 when none).
    uint64_t TargetReports() const { return Reports() - reports[0]; }
    double TargetShare() const;
};

struct CaptureStatsResult {
    uint64_t records = 0;
    double framesPerSecond = kNominalReportsPerSecond;
    std::vector<double> quantileLevels;
    bool quantilesExact = true;
    EnergyKindStats moving;  // thresholds: the trigger thresholds
    EnergyKindStats motionless;  // thresholds: the motionless hold thresholds
    PresenceSummary presence;
};

class CCaptureStats {
public:
    // quantiles: levels in [0, 1] (0 is the minimum, 1 the maximum); fps: reports a second,
    // for the presence times (kNominalReportsPerSecond when not positive and finite).
    CCaptureStats(const double (&triggerDb)[kStatsGates], const double (&motionlessDb)[kStatsGates],
                  std::vector<double> quantiles, double framesPerSecond);
    ~CCaptureStats();
    CCaptureStats(const CCaptureStats&) = delete;
    CCaptureStats& operator=(const CCaptureStats&) = delete;

    void Add(const RealtimeRecord& record);
    CaptureStatsResult Result() const;
    // Reports whose energy of one kind at gate is strictly above thresholdDb, from what was
    // added (no second reading). Exact for every threshold on the 0.01 dB grid, and for any
    // threshold while the quantiles are exact; beyond them, a threshold between grid points
    // counts from the grid point above it.
    uint64_t CountAbove(bool moving, int gate, double thresholdDb) const;

private:
    struct Kind;
    std::unique_ptr<Kind> m_moving, m_motionless;
    std::vector<double> m_levels;
    double m_fps;
    uint64_t m_records = 0;
    PresenceSummary m_presence;
    int m_lastState = 0;
};

// The smallest energy whose dB is strictly above db (so "v >= it" is "dB(v) > db").
int64_t FirstEnergyAboveDb(double db);
