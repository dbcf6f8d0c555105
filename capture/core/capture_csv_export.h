// A whole capture (one or more files, read as one run) into a CSV file, with no record limit.
// The capture page's Export CSV writes a file (ExportCaptureCsv with a path); `halvex8k replay
// --csv` writes into the stream it opened (standard output, a FIFO it was given) with the other.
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
    bool outputNotFile = false;  // the output is a device, a FIFO or a socket: refused unopened
    std::string failedPath;  // the input or the output (path given) that failed
    std::string error;  // why the output failed, in English (for a log)
    int64_t rows = 0;
    ReportScanCounters counters;  // of every input together
};

// Into the file out (UTF-8) through CSafeFileWriter: written beside itself and renamed into
// place once complete, so a failed export leaves an earlier file untouched (a replaced file
// keeps its permissions); a symlink to a file, or to a name not yet made, is followed. A device,
// FIFO or socket at out (or behind a symlink there) is refused, not opened, so nothing waits on
// a FIFO's reader or writes into a device.
CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, const std::string& out, double fps,
                                  const double triggerDb[CAPTURE_GATES]);
// The same into out (left open, flushed): header and rows, read, formatted and written on the
// calling thread. stop (may be null) ends the reading early, ok then tells only that what was
// read is written. Nothing is thrown: a failure (memory too) is a result that is not ok.
CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, std::FILE* out, double fps,
                                  const double triggerDb[CAPTURE_GATES], const std::atomic<int>* stop = nullptr);
