// Reports decoded and formatted as CSV rows a batch at a time, the batch shared out among a
// few threads (each with a formatter of its own), while the rows of the batch before are
// written; the rows reach the writer in their order.
#pragma once

#include "capture_csv.h"
#include "realtime/core/realtime_record.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCaptureCsvRowBatches {
public:
    static constexpr size_t kBatch = 16384;

    // threads 0: as many as the machine has, at most 8.
    CCaptureCsvRowBatches(double fps, const double triggerDb[CAPTURE_GATES], unsigned threads = 0);

    // Keeps the report; false when the batch is full (it was kept, WriteTo is due).
    bool Add(const RealtimeRecord& record);
    // Decodes and formats the batch's reports as rows firstIndex, firstIndex + 1, ..., and
    // meanwhile hands the text of the batch before to writer; returns the number of rows. The
    // batch is empty afterwards.
    int64_t WriteTo(CCaptureCsvWriter& writer, int64_t firstIndex);
    // Hands the text still held to writer.
    void Finish(CCaptureCsvWriter& writer);

private:
    void FormatPart(size_t part, int64_t firstIndex);

    double m_trigger[CAPTURE_GATES];
    std::vector<RealtimeRecord> m_records;
    std::vector<std::unique_ptr<CCaptureCsvFormatter>> m_formatters;
    std::vector<std::vector<char>> m_text[2];  // per part, of the batch formatted and the one before
    int m_current = 0;                          // m_text[m_current ^ 1] holds text not written yet
    size_t m_heldParts = 0;
    size_t m_partSize = kBatch;
};
