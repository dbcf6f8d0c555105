// Runs a fuzz target for a bounded time without libFuzzer: seed files given on the command
// line are replayed first, then random and mutated inputs follow until --seconds run out.
// Any crash or sanitizer report fails the test.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A weak symbol the target does not define has a null address, which is what the checks in main
// test before calling it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// Targets may provide seeds of their own (valid inputs to mutate from).
extern "C" __attribute__((weak)) void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds);

int main(int argc, char** argv)
{
    double seconds = 10;
    unsigned seed = 12345;
    std::vector<std::vector<uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = static_cast<unsigned>(std::atoi(argv[++i]));
        else {
            std::ifstream in(argv[i], std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    if (HxFuzzSeeds) HxFuzzSeeds(&corpus);
    for (auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());

    std::mt19937 rng(seed);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    uint64_t runs = 0;
    std::vector<uint8_t> buf;
    while (std::chrono::steady_clock::now() < deadline) {
        for (int k = 0; k < 64; ++k, ++runs) {
            if (!corpus.empty() && rng() % 4 != 0) {
                buf = corpus[rng() % corpus.size()];
                int edits = 1 + static_cast<int>(rng() % 8);
                for (int e = 0; e < edits; ++e) {
                    switch (rng() % 5) {
                    case 0:
                        if (!buf.empty()) buf[rng() % buf.size()] = static_cast<uint8_t>(rng());
                        break;
                    case 1:
                        if (!buf.empty()) buf.erase(buf.begin() + static_cast<long>(rng() % buf.size()));
                        break;
                    case 2: buf.insert(buf.begin() + static_cast<long>(buf.empty() ? 0 : rng() % buf.size()), static_cast<uint8_t>(rng())); break;
                    case 3:
                        if (!buf.empty()) buf.resize(rng() % buf.size());
                        break;
                    case 4:
                        if (!buf.empty()) buf[rng() % buf.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
                        break;
                    }
                }
            } else {
                buf.resize(rng() % 512);
                for (auto& b : buf) b = static_cast<uint8_t>(rng());
            }
            LLVMFuzzerTestOneInput(buf.data(), buf.size());
        }
    }
    std::printf("fuzz: %llu inputs, no failure\n", static_cast<unsigned long long>(runs));
    return 0;
}
