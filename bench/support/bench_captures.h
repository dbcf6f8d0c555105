// The 604 800-record captures (a day's slice at 7 reports a second) that the capture and
// analysis benches read: the simulator's room, energies uniform over the whole 32-bit range, and
// mixed energies (log-uniform: about half of them in the dB table, the rest beyond it).
// Written once per machine into the temporary folder and shared by the benches.
#pragma once

#include "realtime/core/realtime_record.h"
#include "sim/sim_scene.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace hxbench {

constexpr int kCaptureRecords = 604800;

inline void WriteRecord(std::ofstream& out, const RealtimeRecord& r)
{
    const std::vector<uint8_t> f = BuildReportFrame(EncodeRealtimeRecord(r));
    out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

inline std::string SceneCapture()
{
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "hx_capture_bench_604800_scene.dat";
        std::ofstream out(p, std::ios::binary);
        hxsim::RadarScene scene(12345);
        for (int i = 0; i < kCaptureRecords; ++i) {
            const uint64_t t = static_cast<uint64_t>(i) * 1000u / 7u;
            const hxsim::SceneEnergies e = scene.Sample(t);
            RealtimeRecord r;
            r.targetState = static_cast<uint8_t>(scene.PhaseAt(t) == hxsim::RadarScene::Phase::Empty ? 0 : 1);
            r.targetRange = static_cast<uint16_t>(scene.PersonRangeAt(t) * 100.0);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = e.moving[static_cast<size_t>(g)];
                r.motionless[g] = e.still[static_cast<size_t>(g)];
            }
            WriteRecord(out, r);
        }
        return p.string();
    }();
    return path;
}

// Energies uniform over 0 ... 2^31 - 1: nearly every dB value occurs once, 16 or 17 digits.
inline std::string RandomCapture()
{
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "hx_capture_bench_604800_random.dat";
        std::ofstream out(p, std::ios::binary);
        std::mt19937 rng(20261221);
        for (int i = 0; i < kCaptureRecords; ++i) {
            RealtimeRecord r;
            r.targetState = static_cast<uint8_t>(rng() % 4);
            r.targetRange = static_cast<uint16_t>(rng() % 1100);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = static_cast<int32_t>(rng() & 0x7FFFFFFF);
                r.motionless[g] = static_cast<int32_t>(rng() & 0x7FFFFFFF);
            }
            WriteRecord(out, r);
        }
        return p.string();
    }();
    return path;
}

// Energies 2^(31 u) for u uniform in [0, 1): every magnitude equally often, so rows mix
// cells of the dB table's energies with ones that need a logarithm and a conversion each.
inline std::string MixedCapture()
{
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "hx_capture_bench_604800_mixed.dat";
        std::ofstream out(p, std::ios::binary);
        std::mt19937 rng(20270104);
        std::uniform_real_distribution<double> u(0.0, 31.0);
        for (int i = 0; i < kCaptureRecords; ++i) {
            RealtimeRecord r;
            r.targetState = static_cast<uint8_t>(rng() % 4);
            r.targetRange = static_cast<uint16_t>(rng() % 1100);
            for (int g = 0; g < kRealtimeGates; ++g) {
                r.moving[g] = static_cast<int32_t>(std::exp2(u(rng)));
                r.motionless[g] = static_cast<int32_t>(std::exp2(u(rng)));
            }
            WriteRecord(out, r);
        }
        return p.string();
    }();
    return path;
}

}  // namespace hxbench
