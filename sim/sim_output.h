// The module's transmit side: scheduled frames, byte faults, and pacing at the line rate.
#pragma once

#include "sim_random.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace hxsim {

struct SimFaults;

class OutputChannel {
public:
    OutputChannel(SimRandom& rng, const SimFaults& faults) : m_rng(rng), m_faults(faults) {}

    // Puts bytes on the line at the current time, or later when atMs is in the future.
    void Send(const std::vector<uint8_t>& bytes, uint64_t nowMs, uint64_t atMs);
    // Moves due scheduled frames onto the line.
    void Advance(uint64_t nowMs);
    // Pacing: with baud > 0 a byte takes 10 bit times on the line and is readable only once
    // it has been sent completely; with baud 0 bytes are readable at once.
    void SetPacing(int baud) { m_baud = baud; }
    size_t Read(uint8_t* out, size_t capacity, uint64_t nowMs);
    size_t Pending() const { return m_wire.size(); }
    // Earliest time at which Read can give a byte it cannot give now, or a scheduled frame
    // goes on the line: nowMs when something is readable already, UINT64_MAX when nothing waits.
    uint64_t NextDueMs(uint64_t nowMs) const;
    // Forgets frames not yet sent (the module lost power); bytes on the line stay.
    void DropScheduled() { m_scheduled.clear(); }

private:
    void PutOnLine(const std::vector<uint8_t>& bytes, uint64_t nowMs);

    struct Scheduled {
        uint64_t atMs;
        std::vector<uint8_t> bytes;
    };
    SimRandom& m_rng;
    const SimFaults& m_faults;
    std::vector<Scheduled> m_scheduled;
    std::deque<uint8_t> m_wire;
    std::deque<double> m_readyUs;  // per byte, when pacing
    double m_lineFreeUs = 0;
    int m_baud = 0;
};

}  // namespace hxsim
