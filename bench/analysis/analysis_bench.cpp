// Statistics of 604 800 records (a day's slice at 7 reports a second), side by side with:
//   Scan          the capture reader decoding every report, nothing else (the floor)
//   Stats         `halvex8k stats`: per gate max, mean, three quantiles, counts, presence
//   PythonReader  the realtime bench's plain Python reader (find, unpack, 32 dB a record)
// on the capture bench's two files: the simulator's room (small energies, most from the dB
// table) and random energies over the whole 32-bit range. Run with --benchmark_repetitions=5 for the minimum
// and median.
#include "analysis/capture_stats_files.h"
#include "capture/core/capture_reader.h"
#include "realtime/core/realtime_record.h"
#include "bench/support/bench_captures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kRecords = hxbench::kCaptureRecords;

// The capture bench's two captures.
const std::string& PathOf(int which)
{
    static const std::string scene = hxbench::SceneCapture(), random = hxbench::RandomCapture();
    return which == 0 ? scene : random;
}

void Scan(benchmark::State& state)
{
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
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
    const RadarOperatorConfig config;
    for (auto _ : state) {
        const CaptureStatsRun run = StatsOfCaptureFiles({path}, config, {0.5, 0.9, 0.99}, 7.0);
        if (run.stats.records != kRecords) state.SkipWithError("records lost");
        benchmark::DoNotOptimize(run.stats.moving.gates[3].mean);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void PythonReader(benchmark::State& state)
{
    const std::string& path = PathOf(static_cast<int>(state.range(0)));
    const std::string command = std::string("python3 '") + HX_PY_READER + "' '" + path + "' 2>/dev/null";
    for (auto _ : state) {
        std::string json;
        if (std::FILE* p = popen(command.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) json += buf;
            pclose(p);
        }
        const size_t at = json.find("\"seconds\": ");
        if (at == std::string::npos) {
            state.SkipWithError("python3 or the reader is missing");
            return;
        }
        state.SetIterationTime(std::strtod(json.c_str() + at + 11, nullptr));
    }
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// Argument 0: the simulator's room; 1: random energies.
BENCHMARK(Scan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(Stats)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
BENCHMARK(PythonReader)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Min);
