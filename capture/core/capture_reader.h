// Reads capture files: chunks of up to 4096 bytes through the report frame scanner, with its
// tolerance of partial frames at either end, stray bytes and frames of other lengths.
#pragma once

#include "realtime/core/report_frame_scanner.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct CaptureReadResult {
    bool opened = false;
    bool notRegular = false;  // a folder, a FIFO or a device: refused before it is read
    bool readError = false;
    ReportScanCounters counters;
};

// Sums of two scans' counters.
ReportScanCounters& operator+=(ReportScanCounters& a, const ReportScanCounters& b);

// Reads only regular files. Calls onRecord with each decoded report in file order; reading stops when it
// returns false, when stop (may be null) is raised, at the end of the file or on a read error.
CaptureReadResult ReadCaptureFile(const std::string& path, const std::function<bool(const RealtimeRecord& record)>& onRecord,
                                  const std::atomic<int>* stop = nullptr);
// The same over an open stream (not closed here); opened is true.
CaptureReadResult ReadCaptureStream(std::FILE* f, const std::function<bool(const RealtimeRecord& record)>& onRecord,
                                    const std::atomic<int>* stop = nullptr);

struct CaptureFilesRead {
    ReportScanCounters counters;  // of every file read
    std::string failedPath;  // the file that could not be opened or read, if any
};
// Files read in order as one run: stops at the first that cannot be opened or read, when
// onRecord returns false, or when stop (may be null) is raised.
CaptureFilesRead ReadCaptureFiles(const std::vector<std::string>& paths,
                                  const std::function<bool(const RealtimeRecord& record)>& onRecord,
                                  const std::atomic<int>* stop = nullptr);
