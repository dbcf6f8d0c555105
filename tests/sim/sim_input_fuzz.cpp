// Arbitrary host bytes, cut into pieces with clock steps between them, must never crash the
// simulator or make it answer with a malformed frame.
#include "sim/module_simulator.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
std::vector<uint8_t> Frame(uint16_t code, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> f = {0xFD, 0xFC, 0xFB, 0xFA, static_cast<uint8_t>(payload.size() + 2),
                              static_cast<uint8_t>((payload.size() + 2) >> 8), static_cast<uint8_t>(code),
                              static_cast<uint8_t>(code >> 8)};
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), {0x04, 0x03, 0x02, 0x01});
    return f;
}
// One step of the input script: a length byte, a clock byte, then that many bytes.
void Step(std::vector<uint8_t>& s, const std::vector<uint8_t>& bytes, uint8_t clock)
{
    s.push_back(static_cast<uint8_t>(bytes.size() - 1));
    s.push_back(clock);
    s.insert(s.end(), bytes.begin(), bytes.end());
}
}  // namespace

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    std::vector<uint8_t> s = {0};
    Step(s, Frame(0x00FF, {2, 0}), 1);
    Step(s, Frame(0x0008, {1, 0, 4, 0, 5, 0}), 1);
    Step(s, Frame(0x0012, {0, 0, 4, 0, 0, 0}), 1);
    Step(s, Frame(0x0009, {20, 0, 20, 0, 20, 0}), 250);
    Step(s, Frame(0x000A, {}), 1);
    seeds->push_back(s);
    std::vector<uint8_t> fw = {1};
    Step(fw, Frame(0x00FF, {2, 0}), 1);
    Step(fw, Frame(0x0074, {}), 50);
    Step(fw, Frame(0x0072, {1, 0, 0, 0, 4, 0, 0, 0, 10, 0, 0, 0}), 1);
    Step(fw, Frame(0x0073, {0, 0, 0, 0, 10, 0, 0, 0, 1, 2, 3, 4}), 100);
    seeds->push_back(fw);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const int kFrames[] = {60, 64, 80, 276};
    hxsim::SimOptions o;
    o.maxFrame = kFrames[data[0] & 3];
    o.fwPacketMax = (data[0] & 4) ? 276 : (data[0] & 64) ? 20
                                                         : 0;
    o.pace = (data[0] & 8) != 0;
    o.generationMs = 500;
    hxsim::ModuleSimulator sim(o);
    sim.Faults().ackDelayMs = (data[0] & 16) ? 30 : 0;
    sim.Faults().failReadChunk = (data[0] & 32) ? 1 : -1;
    size_t p = 1;
    uint8_t out[256];
    std::vector<uint8_t> rx;
    while (p + 2 <= size) {
        const size_t n = std::min<size_t>(data[p] + 1u, size - p - 2);
        const uint64_t ms = data[p + 1] * 10ull;
        sim.HostWrite(data + p + 2, n);
        p += 2 + n;
        sim.Advance(ms);
        size_t got;
        while ((got = sim.HostRead(out, sizeof out)) > 0) rx.insert(rx.end(), out, out + got);
    }
    // Every command-framed answer carries a length that matches its tail.
    for (size_t i = 0; i + 8 <= rx.size(); ++i) {
        if (rx[i] != 0xFD || rx[i + 1] != 0xFC || rx[i + 2] != 0xFB || rx[i + 3] != 0xFA) continue;
        const size_t len = rx[i + 4] | (rx[i + 5] << 8);
        if (i + 10 + len > rx.size()) break;
        if (rx[i + 6 + len] != 0x04 || rx[i + 9 + len] != 0x01) std::abort();
        i += 9 + len;
    }
    return 0;
}
