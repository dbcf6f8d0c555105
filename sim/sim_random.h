// Small deterministic random source (SplitMix64): the same seed gives the same scene and
// faults on every platform, which std distributions do not promise.
#pragma once

#include <cstdint>

namespace hxsim {

class SimRandom {
public:
    explicit SimRandom(uint64_t seed = 1) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    bool Chance(double p) { return p > 0 && Uniform() < p; }

private:
    uint64_t m_state;
};

}  // namespace hxsim
