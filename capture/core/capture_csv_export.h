// A whole capture (one or more files, read as one run) into a CSV file, with no record limit.
// Shared by the capture page's Export CSV button and `halvex8k replay --csv`.
#pragma once

#include "capture_row.h"
#include "realtime/core/report_frame_scanner.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CaptureCsvExport {
    bool ok = false;
    bool inputFailed = false;  // failedPath could not be opened or read
    std::string failedPath;    // the input or the output (path given) that failed
    int64_t rows = 0;
    ReportScanCounters counters;  // of every input together
};

// out "-" writes to standard output. A regular file or a new name is written beside itself
// first and renamed into place once complete, so a failed export leaves an earlier file
// untouched (a replaced file keeps its permissions). A device or a FIFO is written into, never
// replaced; a symlink is followed (the file it names is replaced or written into).
CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, const std::string& out, double fps,
                                  const double triggerDb[CAPTURE_GATES]);
// The same into out (left open, flushed): header and rows, read, formatted and written on the
// calling thread. stop (may be null) ends the reading early, ok then tells only that what was
// read is written. Nothing is thrown: a failure (memory too) is a result that is not ok.
CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, std::FILE* out, double fps,
                                  const double triggerDb[CAPTURE_GATES], const std::atomic<int>* stop = nullptr);
