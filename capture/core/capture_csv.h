// CSV export of a capture: one row per report, header
// index,time_s,state,range_m,moving_db_0..15,motionless_db_0..15,strongest_range_m.
// Reals are written in their shortest form that reads back as the same double (std::to_chars).
#pragma once

#include "capture_row.h"
#include "realtime/core/realtime_record.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The text of rows, into memory.
class CCaptureCsvFormatter {
public:
    // The most characters a row takes (35 numbers of at most 24 characters and separators).
    static constexpr size_t kMaxRow = 1024;

    explicit CCaptureCsvFormatter(double fps) : m_fps(fps) {}
    // Writes the row at out (room for kMaxRow) and returns its length.
    size_t Row(int64_t index, const CaptureRow& row, char* out) const;
    // The same text as Row of the report's decoded row, made from the energies themselves.
    size_t Row(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES], char* out) const;

private:
    char* Lead(int64_t index, uint8_t state, uint16_t rangeCm, char* at) const;

    double m_fps;
};

class CCaptureCsvWriter {
public:
    // out stays owned by the caller; fps > 0 gives time_s = index / fps.
    CCaptureCsvWriter(std::FILE* out, double fps);
    ~CCaptureCsvWriter();

    bool WriteHeader();
    bool WriteRow(int64_t index, const CaptureRow& row);
    bool WriteRow(int64_t index, const RealtimeRecord& record, const double triggerDb[CAPTURE_GATES]);
    // Writes what is buffered and flushes the stream; false when any write failed.
    bool Flush();
    bool Failed() const { return m_failed; }

    static std::string Header();

private:
    void Rowed(size_t length);
    void WriteBlock();

    std::FILE* m_out;
    CCaptureCsvFormatter m_formatter;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};
