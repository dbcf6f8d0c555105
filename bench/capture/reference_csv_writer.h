// The capture CSV writer as it was before the shortest-text formatter and the parallel export:
// std::to_chars for every real (a cache of recent texts), one thread. Kept for the bench only,
// to measure the new formatting against side by side and to check the bytes are the same.
#pragma once

#include "capture/core/capture_row.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CReferenceCsvWriter {
public:
    // out stays owned by the caller; fps > 0 gives time_s = index / fps.
    CReferenceCsvWriter(std::FILE* out, double fps);
    ~CReferenceCsvWriter();

    bool WriteHeader();
    bool WriteRow(int64_t index, const CaptureRow& row);
    // Writes what is buffered and flushes the stream; false when any write failed.
    bool Flush();
    bool Failed() const { return m_failed; }

    static std::string Header();

private:
    // A capture holds few distinct dB values (they come from 16-bit energies), so the text of
    // each is formatted once and copied after: a direct-mapped cache keyed by the double's bits.
    struct CachedText {
        uint64_t bits = 0;
        uint8_t length = 0;  // 0: empty slot
        char text[24] = {};  // the longest shortest form of a double
    };
    static constexpr int kCacheBits = 13;

    void Put(double v);
    void Put(int64_t v);
    void Put(char c) { m_buffer[m_used++] = c; }
    void WriteBlock();

    std::FILE* m_out;
    double m_fps;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    std::unique_ptr<CachedText[]> m_cache;
    bool m_failed = false;
};
