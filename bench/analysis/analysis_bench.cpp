// Statistics of 604 800 records (a day at 7 reports a second) against a user's budget of a
// second of waiting, side by side with:
//   Scan          the capture reader decoding every report, nothing else (the floor)
//   Stats         `halvex8k stats`: per gate max, mean of dB, three quantiles, counts, presence
//   NumpyStats    the same statistics computed vectorised with numpy (np_capture_stats.py:
//                 np.quantile's nearest rank, max and mean over the whole array at once)
// on the capture bench's two files: the simulator's room (small energies, most from the dB
// table) and random energies over the whole 32-bit range. SideBySide runs Stats and numpy
// alternately, five rounds, and gives min and median of Stats' time, of its share of the
// budget and of numpy's time over it (whole, and its statistics alone once the reports are
// decoded, against our whole reading), and whether numpy's figures agree with ours (counts
// exact, maxima within 1e-9 dB, means within 1e-6 dB, quantiles within the histogram's 0.005 dB).
#include "analysis/capture_stats_files.h"
#include "bench/support/bench_captures.h"
#include "bench/support/bench_python.h"
#include "capture/core/capture_reader.h"
#include "realtime/core/realtime_record.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRecords = hxbench::kCaptureRecords;
constexpr double kBudgetSeconds = 1.0;  // a second of waiting for a day of records

// The capture bench's two captures.
const std::string& PathOf(int which)
{
    static const std::string scene = hxbench::SceneCapture(), random = hxbench::RandomCapture();
    return which == 0 ? scene : random;
}

const char* KindName(int which) { return which == 0 ? "scene" : "random"; }

CaptureStatsRun RunStats(const std::string& path)
{
    return StatsOfCaptureFiles({path}, RadarOperatorConfig{}, kDefaultQuantileLevels, kNominalReportsPerSecond);
}

void Scan(benchmark::State& state)
{
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        uint64_t n = 0;
        ReadCaptureFile(path, [&](const RealtimeRecord& r) {
            n += r.targetState;
            return true;
        });
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void Stats(benchmark::State& state)
{
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state) {
        const CaptureStatsRun run = RunStats(path);
        if (run.stats.records != kRecords) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(run.stats.moving.gates[3].mean);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// The first count numbers after key (from `from` on), through nested arrays.
std::vector<double> Numbers(const std::string& json, const std::string& key, size_t from, size_t count)
{
    std::vector<double> out;
    const size_t at = json.find(key, from);
    if (at == std::string::npos) return out;
    const char* p = json.c_str() + at + key.size();
    while (*p && out.size() < count) {
        while (*p == ' ' || *p == '[' || *p == ']' || *p == ',') ++p;
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) break;
        out.push_back(v);
        p = end;
    }
    return out;
}

// numpy's figures against ours, for both kinds.
bool Agrees(const std::string& json, const CaptureStatsResult& s)
{
    const std::pair<const char*, const EnergyKindStats*> kinds[] = {{"\"moving\": {", &s.moving},
                                                                    {"\"motionless\": {", &s.motionless}};
    for (const auto& [name, kind] : kinds) {
        const EnergyKindStats& k = *kind;
        const size_t at = json.find(name);
        if (at == std::string::npos) return false;
        const std::vector<double> max = Numbers(json, "\"max\": ", at, 16), mean = Numbers(json, "\"mean\": ", at, 16),
                                  q = Numbers(json, "\"q\": ", at, 48), above = Numbers(json, "\"above\": ", at, 16);
        if (max.size() != 16 || mean.size() != 16 || q.size() != 48 || above.size() != 16) return false;
        for (int g = 0; g < kStatsGates; ++g) {
            // numpy's logarithm may differ from the C library's in the last bit.
            if (std::fabs(max[g] - k.gates[g].max) > 1e-9 || above[g] != static_cast<double>(k.gates[g].above)) return false;
            if (std::fabs(mean[g] - k.gates[g].mean) > 1e-6) return false;
            for (int i = 0; i < 3; ++i)
                if (std::fabs(q[i * 16 + g] - k.gates[g].quantiles[i]) > kQuantileHistogramErrorDb + 1e-9) return false;
        }
    }
    return true;
}

void AddMinMedian(benchmark::State& state, const std::string& name, std::vector<double> v)
{
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[name + "_min"] = v.front();
    state.counters[name + "_median"] = v[v.size() / 2];
}

void SideBySide(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::string& path = PathOf(which);
    const std::string& python = hxbench::NumpyPython();
    std::vector<double> statsMs, budgetShare, numpyOver, numpyStatisticsOver;
    bool agree = true;
    for ([[maybe_unused]] auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            double ours = 0, numpy = -1;
            std::string json, why;
            CaptureStatsRun run;
            const auto runOurs = [&] {
                const auto t0 = std::chrono::steady_clock::now();
                run = RunStats(path);
                ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            };
            const auto runNumpy = [&] {
                if (!python.empty()) numpy = hxbench::RunPythonOnce(python, HX_NP_STATS, path, &why, &json);
            };
            if (round % 2) {
                runNumpy();
                runOurs();
            } else {
                runOurs();
                runNumpy();
            }
            if (run.stats.records != kRecords) state.SkipWithError("records lost");
            statsMs.push_back(ours * 1000.0);
            budgetShare.push_back(ours / kBudgetSeconds);
            if (numpy > 0) {
                numpyOver.push_back(numpy / ours);
                const size_t at = json.find("\"statistics_seconds\": ");
                if (at != std::string::npos) numpyStatisticsOver.push_back(std::strtod(json.c_str() + at + 22, nullptr) / ours);
                agree = agree && Agrees(json, run.stats);
            }
        }
    }
    AddMinMedian(state, "stats_ms", statsMs);
    AddMinMedian(state, "share_of_a_second", budgetShare);
    AddMinMedian(state, "numpy_over_stats", numpyOver);
    AddMinMedian(state, "numpy_statistics_alone_over_stats", numpyStatisticsOver);
    state.counters["numpy_agrees"] = numpyOver.empty() ? -1 : agree ? 1
                                                                    : 0;
    state.SetLabel(std::string(KindName(which)) + (python.empty() ? ", numpy not installed" : ""));
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// Argument 0: the simulator's room; 1: random energies.
BENCHMARK(Scan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(Stats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(SideBySide)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
