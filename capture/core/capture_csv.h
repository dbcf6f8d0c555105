// CSV export of a capture: one row per report, header
// index,time_s,state,range_m,moving_db_0..15,motionless_db_0..15,strongest_range_m.
// Reals are written in their shortest form that reads back as the same double.
#pragma once

#include "capture_row.h"

#include <cstdint>
#include <cstdio>
#include <string>

class CCaptureCsvWriter {
public:
    // out stays owned by the caller; fps > 0 gives time_s = index / fps.
    CCaptureCsvWriter(std::FILE* out, double fps);
    ~CCaptureCsvWriter();

    bool WriteHeader();
    bool WriteRow(int64_t index, const CaptureRow& row);
    // Writes what is buffered; false when any write failed.
    bool Flush();
    bool Failed() const { return m_failed; }

    static std::string Header();

private:
    void Put(double v);
    void Put(int64_t v);
    void Put(char c) { m_buffer.push_back(c); }

    std::FILE* m_out;
    double m_fps;
    std::string m_buffer;
    bool m_failed = false;
};
