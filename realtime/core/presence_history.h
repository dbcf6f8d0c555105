// The presence states of the last C records, C = round(RadarDataFPS x 60): one minute of
// frames at the module's nominal rate. The range chart shades its background from it.
//
//   PresenceHistory h(PresenceHistoryCapacity(fps));
//   h.Push(record.targetState);        // keeps the low four bits
//   for (size_t i = 0; i < h.Capacity(); ++i) h.At(i);   // oldest first; the newest is last
//
// The view is the fixed-size array of C entries: the Count() valid entries sit at the newest
// end, the rest read 0. Push is constant time (a ring), not a shift of all C bytes.
// Each entry also keeps the record's range, so that the range curve can be drawn again from
// the same records as the shading (after a resize, or when a frozen view resumes).
// Not thread-safe; the page guards it.
#pragma once

#include "params/core/radar_nominal.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A nominal rate above this is not a module's (921 600 baud carries 654 frames/s).
inline constexpr double kMaxRadarDataFps = 10000.0;

// The rate itself when it is positive, finite and at most kMaxRadarDataFps; otherwise 7.0,
// and *corrected (when given) is set to true.
double ValidRadarDataFps(double fps, bool* corrected = nullptr);
// round(fps x 60) of the valid rate, at least 1.
size_t PresenceHistoryCapacity(double fps);

class PresenceHistory {
public:
    explicit PresenceHistory(size_t capacity = PresenceHistoryCapacity(kNominalReportsPerSecond));

    void Push(uint8_t targetState, double rangeMetres = 0.0);
    void Clear();

    size_t Capacity() const { return m_ring.size(); }
    size_t Count() const { return m_count; }
    // Entry i of the C-entry view, oldest first; entries before the valid ones are 0.
    uint8_t At(size_t i) const;
    // The whole C-entry view, oldest first.
    std::vector<uint8_t> Snapshot() const;
    // The ranges of the Count() valid entries, oldest first.
    std::vector<double> Ranges() const;

private:
    std::vector<uint8_t> m_ring;
    std::vector<double> m_ranges;
    size_t m_next = 0;  // slot the next push writes (= the oldest entry of the view)
    size_t m_count = 0;
};
