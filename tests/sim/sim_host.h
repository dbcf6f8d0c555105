// A scripted host for the simulator tests: builds command frames by hand, drives the clock and
// splits what comes back into command-framed answers and report frames.
#pragma once

#include "sim/module_simulator.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace simtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline uint16_t Get16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8)); }
inline uint32_t Get32(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at)) | (static_cast<uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<uint32_t>(b.at(at + 2)) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

inline Bytes CmdFrame(uint16_t code, const Bytes& payload = {})
{
    Bytes f = {0xFD, 0xFC, 0xFB, 0xFA};
    Put16(f, static_cast<uint16_t>(payload.size() + 2));
    Put16(f, code);
    f.insert(f.end(), payload.begin(), payload.end());
    f.insert(f.end(), {0x04, 0x03, 0x02, 0x01});
    return f;
}

struct CmdAnswer {
    uint16_t word;
    Bytes body;  // after the word
};

struct Stream {
    std::vector<CmdAnswer> answers;
    std::vector<Bytes> reports;  // report payloads
};

// Complete frames only; anything else is skipped byte by byte.
inline Stream ParseStream(const Bytes& b)
{
    Stream s;
    size_t p = 0;
    while (p + 10 <= b.size()) {
        const bool cmd = b[p] == 0xFD && b[p + 1] == 0xFC && b[p + 2] == 0xFB && b[p + 3] == 0xFA;
        const bool rep = b[p] == 0xF4 && b[p + 1] == 0xF3 && b[p + 2] == 0xF2 && b[p + 3] == 0xF1;
        if (!cmd && !rep) {
            ++p;
            continue;
        }
        const size_t n = Get16(b, p + 4);
        if (p + 10 + n > b.size()) break;
        const Bytes tail(b.begin() + static_cast<long>(p + 6 + n), b.begin() + static_cast<long>(p + 10 + n));
        const Bytes want = cmd ? Bytes{0x04, 0x03, 0x02, 0x01} : Bytes{0xF8, 0xF7, 0xF6, 0xF5};
        if (tail != want || (cmd && n < 2)) {
            ++p;
            continue;
        }
        if (cmd)
            s.answers.push_back({Get16(b, p + 6), Bytes(b.begin() + static_cast<long>(p + 8), b.begin() + static_cast<long>(p + 6 + n))});
        else
            s.reports.emplace_back(b.begin() + static_cast<long>(p + 6), b.begin() + static_cast<long>(p + 6 + n));
        p += 10 + n;
    }
    return s;
}

class Host {
public:
    explicit Host(const hxsim::SimOptions& o = {}) : sim(o) {}

    void Send(const Bytes& b) { sim.HostWrite(b.data(), b.size()); }
    Bytes Drain()
    {
        Bytes out;
        uint8_t buf[512];
        size_t n;
        while ((n = sim.HostRead(buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
        return out;
    }
    Bytes Run(uint64_t ms)
    {
        sim.Advance(ms);
        return Drain();
    }
    // Sends one command and returns the body of its acknowledgement (status first).
    std::optional<Bytes> Exchange(uint16_t code, const Bytes& payload = {})
    {
        Drain();
        Send(CmdFrame(code, payload));
        const Stream s = ParseStream(Run(0));
        for (const auto& a : s.answers)
            if (a.word == (code | 0x0100)) return a.body;
        return std::nullopt;
    }
    uint16_t Status(uint16_t code, const Bytes& payload = {})
    {
        auto a = Exchange(code, payload);
        return a && a->size() >= 2 ? Get16(*a, 0) : 0xFFFF;
    }
    bool EnterCommandMode() { return Status(0x00FF, {0x02, 0x00}) == 0; }
    bool SetMode(uint32_t mode)
    {
        Bytes p;
        Put16(p, 0x0000);
        Put32(p, mode);
        return Status(0x0012, p) == 0;
    }

    hxsim::ModuleSimulator sim;
};

}  // namespace simtest
