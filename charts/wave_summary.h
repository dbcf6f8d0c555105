// Minimum and maximum of a wave history over blocks of samples, in levels of doubling block
// size, so that the extremes of any span of samples come from a few blocks and at most two
// short runs of samples. A chart paints one span per pixel column: its cost follows the plot's
// width, not the number of samples.
//
// Blocks are numbered by the absolute position of their samples since the last Reset, so
// pushing samples at the newest end (the history moving left) leaves every complete block
// valid; only the newest blocks are summarised again. Nothing but extremes is kept: the
// summary never refers to the samples it was made from. The owner serialises every call.
#pragma once

#include <cstdint>
#include <vector>

class CWaveSummary {
public:
    // Samples read by the owner: extremes of history samples [first, first + count) folded into
    // *lo and *hi (NaN samples ignored).
    using ScanFn = void (*)(const void* context, int64_t first, int64_t count, double* lo, double* hi);

    static constexpr int64_t kBlock = 16;  // samples in a block of the finest level

    // Forgets everything: the history holds `length` samples, none of them summarised.
    void Reset(int64_t length);
    // n samples entered at the newest end; the oldest n fell out.
    void Advance(int64_t n) { m_end += n > 0 ? n : 0; }
    // Summarises the complete blocks that are not yet summarised.
    void Update(ScanFn scan, const void* context);
    // Extremes of history samples [first, first + count) folded into *lo and *hi, from the
    // summarised blocks and the samples around them.
    void Extremes(int64_t first, int64_t count, ScanFn scan, const void* context, double* lo, double* hi) const;

    // Complete blocks of the finest level that are summarised (tests).
    int64_t SummarisedBlocks() const { return m_levels.empty() ? 0 : m_levels[0].end - m_levels[0].begin; }

private:
    struct Level {
        int64_t blockSize = 0;
        int64_t begin = 0;  // valid blocks [begin, end), absolute block numbers
        int64_t end = 0;
        std::vector<double> lo;  // ring: block b at b % size
        std::vector<double> hi;
    };
    bool Valid(const Level& level, int64_t block) const { return block >= level.begin && block < level.end; }

    int64_t m_length = 0;
    int64_t m_end = 0;  // absolute number after the newest sample; the oldest is m_end - m_length
    std::vector<Level> m_levels;
};
