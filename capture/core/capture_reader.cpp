#include "capture_reader.h"

#include "device/common/regular_file.h"

#include <cstdio>
#include <filesystem>

ReportScanCounters& operator+=(ReportScanCounters& a, const ReportScanCounters& b)
{
    a.recordsDecoded += b.recordsDecoded;
    a.otherLengthFrames += b.otherLengthFrames;
    a.badTailers += b.badTailers;
    a.badLengths += b.badLengths;
    a.bytesSkipped += b.bytesSkipped;
    return a;
}

CaptureReadResult ReadCaptureFile(const std::string& path, const std::function<bool(const RealtimeRecord& record)>& onRecord,
                                  const std::atomic<int>* stop)
{
    CaptureReadResult result;
    RegularFileOpen status = RegularFileOpen::Failed;
    std::FILE* f = OpenRegularFileForReading(std::filesystem::u8path(path), &status);
    result.notRegular = status == RegularFileOpen::NotRegular;
    if (!f) return result;
    result = ReadCaptureStream(f, onRecord, stop);
    std::fclose(f);
    return result;
}

CaptureReadResult ReadCaptureStream(std::FILE* f, const std::function<bool(const RealtimeRecord& record)>& onRecord,
                                    const std::atomic<int>* stop)
{
    CaptureReadResult result;
    result.opened = true;
    std::atomic<int> halt{0};
    ReportFrameScanner scanner;
    scanner.SetStopFlag(&halt);
    scanner.SetRecordSink([&](const RealtimeRecord& r) {
        // One chunk can hold several records, so this check keeps onRecord from being called again
        // after it returned false.
        if (halt.load() || (stop && stop->load())) {
            halt.store(1);
            return;
        }
        if (!onRecord(r)) halt.store(1);
    });
    uint8_t chunk[4096];
    while (!halt.load() && !(stop && stop->load())) {
        // Fill the chunk until it holds 4096 bytes, the file ends or a read fails.
        size_t got = 0;
        while (got < sizeof chunk) {
            const size_t n = std::fread(chunk + got, 1, sizeof chunk - got, f);
            if (n == 0) break;
            got += n;
        }
        // Bytes read before the error are still scanned; the loop ends after that.
        if (std::ferror(f)) result.readError = true;
        // A 5000-byte file gives chunks of 4096 and 904 bytes, then stops here.
        if (got == 0) break;
        scanner.Feed(chunk, got);
        if (result.readError) break;
    }
    result.counters = scanner.Counters();
    return result;
}

CaptureFilesRead ReadCaptureFiles(const std::vector<std::string>& paths,
                                  const std::function<bool(const RealtimeRecord& record)>& onRecord, const std::atomic<int>* stop)
{
    CaptureFilesRead result;
    bool refused = false;  // onRecord said stop
    const auto forward = [&](const RealtimeRecord& r) { return !(refused = !onRecord(r)); };
    for (const std::string& path : paths) {
        if (refused || (stop && stop->load())) break;
        const CaptureReadResult r = ReadCaptureFile(path, forward, stop);
        result.counters += r.counters;
        if (!r.opened || r.readError) {
            result.failedPath = path;
            break;
        }
    }
    return result;
}
