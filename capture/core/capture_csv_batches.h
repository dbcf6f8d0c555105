// Reports formatted as CSV rows a batch at a time, the batch shared out among a few threads
// (each with a formatter of its own, started with the first batch and kept to the last). While
// a batch is formatted the caller reads the next one and the text of the batch before is
// written; the rows reach the writer in their order.
#pragma once

#include "capture_csv.h"
#include "realtime/core/realtime_record.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CCaptureCsvRowBatches {
public:
    static constexpr size_t kBatch = 16384;

    // threads 0: as many as the machine has, at most 8.
    CCaptureCsvRowBatches(double fps, const double triggerDb[CAPTURE_GATES], unsigned threads = 0);
    ~CCaptureCsvRowBatches();  // waits for a batch still being formatted
    CCaptureCsvRowBatches(const CCaptureCsvRowBatches&) = delete;
    CCaptureCsvRowBatches& operator=(const CCaptureCsvRowBatches&) = delete;

    // Keeps the report; false when the batch is full (it was kept, WriteTo is due).
    bool Add(const RealtimeRecord& record);
    // Starts formatting the batch's reports as rows firstIndex, firstIndex + 1, ... and hands
    // the text of the batch before to writer meanwhile; returns the number of rows. The next
    // batch can be added at once.
    int64_t WriteTo(CCaptureCsvWriter& writer, int64_t firstIndex);
    // Waits for the batch being formatted and hands its text to writer.
    void Finish(CCaptureCsvWriter& writer);

private:
    // A batch's reports and, once formatted, the text of each of its parts.
    struct Batch {
        std::vector<RealtimeRecord> records;
        std::vector<std::unique_ptr<char[]>> text;  // per part, room for its rows (not zeroed)
        std::vector<size_t> used;
        size_t parts = 0;
    };

    void FormatPart(Batch& batch, size_t part, int64_t firstIndex);
    void Helper(size_t part);
    void StartHelpers();
    void StopHelpers();
    void Wait();
    void WriteHeld(CCaptureCsvWriter& writer);  // the formatted batch before, if any

    double m_trigger[CAPTURE_GATES];
    std::vector<std::unique_ptr<CCaptureCsvFormatter>> m_formatters;
    size_t m_partSize = kBatch;
    Batch m_batches[2];
    int m_filling = 0;        // m_batches[m_filling] takes Add's reports
    bool m_inFlight = false;  // m_batches[m_filling ^ 1] is formatted, or formatting, not written
    // The helpers take a batch by its round; each formats its own part of it.
    std::mutex m_mutex;
    std::condition_variable m_started, m_done;
    uint64_t m_round = 0;  // batches handed out
    Batch* m_job = nullptr;
    int64_t m_jobFirst = 0;
    size_t m_pending = 0;  // helpers that have not yet finished the current round
    bool m_quit = false;
    std::vector<std::thread> m_helpers;
};
