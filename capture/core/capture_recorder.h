// The sliced recorder without its page: writes each fetched block whole into the current
// capture file, then decodes the block's reports into the series until the slice holds its C
// records. A slice's file is made by the first block after it that holds a report, so no file
// is ever left without one. Used by the capture page's worker thread and by `halvex8k capture`.
#pragma once

#include "capture_file_sink.h"
#include "capture_row.h"
#include "capture_series.h"
#include "realtime/core/report_frame_scanner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class CaptureFailure { None,
                            NoCapacity,
                            FolderCreate,
                            FileCreate,
                            FileWrite,
                            FileClose };

// Blocks of received bytes in arrival order (the radar device library, or a test's script).
class ICaptureBlockSource {
public:
    virtual ~ICaptureBlockSource() = default;
    // A block handed out (true), or nothing within the time-out (false).
    virtual bool Fetch(const uint8_t** data, size_t* len) = 0;
    // Gives the last fetched block back.
    virtual void Commit() = 0;
};

class CCaptureRecorder {
public:
    // triggerDb: the 16 trigger thresholds for the range series (copied).
    CCaptureRecorder(ICaptureFileSystem& fs, std::string folder, CCaptureSeries& series, const double triggerDb[CAPTURE_GATES]);
    ~CCaptureRecorder();

    // Called on the recording thread after every decoded record (the series hold it).
    std::function<void()> onRecord;
    // Called when a slice file has been opened.
    std::function<void(const std::string& path)> onSliceOpened;

    // Creates the folder and empties the series. False (Failure()) when it cannot be created.
    bool Begin();
    // One fetched block. With a slice open it goes whole into its file; between slices it
    // opens the next one when it holds a report (with the bytes that came since, at most
    // kPendingBytes of them) and is only kept otherwise. False when a file failed (Failure()).
    bool TakeBlock(const uint8_t* data, size_t len);
    // The recording ends once this many slices are full (0: no end of its own).
    void SetSliceLimit(int64_t slices) { m_sliceLimit = slices; }
    bool SliceLimitReached() const { return m_sliceLimit > 0 && m_slicesFull >= m_sliceLimit; }
    // Closes the current file; false when it could not be completed.
    bool CloseSlice();

    // Bytes between slices that hold no report and are kept for the next file (the head of a
    // report split across blocks); older ones are dropped so a stream of other frames cannot
    // grow the memory.
    static constexpr size_t kPendingBytes = 4096;

    CaptureFailure Failure() const { return m_failure; }
    const std::string& FailurePath() const { return m_failurePath; }
    // Files created, in order.
    const std::vector<std::string>& Files() const { return m_files; }
    // Counters of every slice together: what arrived (the scan of every fetched block).
    ReportScanCounters Counters() const;
    int64_t RecordsDecoded() const { return m_decoded; }
    // Reports the files hold, each file read on its own as a reader reads it: the bytes that
    // reached them, without the part of a block a full disk refused. What a recording stopped
    // by a write failure really kept.
    int64_t RecordsInFiles() const;

private:
    bool Fail(CaptureFailure f, const std::string& path);
    bool OpenSliceWith(const uint8_t* data, size_t len);
    // Writes whole; false (the file closed) when the file could not take it.
    bool Write(const uint8_t* data, size_t len);
    // The slice is full: closes its file and starts the scans over for the next one.
    bool EndSlice();

    ICaptureFileSystem& m_fs;
    std::string m_folder;
    CCaptureSeries& m_series;
    double m_trigger[CAPTURE_GATES];
    std::unique_ptr<ICaptureFile> m_file;
    std::string m_filePath;
    ReportFrameScanner m_scanner;
    ReportScanCounters m_done;  // counters of the slices already closed
    // Fed with the bytes the current file took; restarted with each file.
    ReportFrameScanner m_written;
    int64_t m_inClosedFiles = 0;
    std::vector<std::string> m_files;
    CaptureFailure m_failure = CaptureFailure::None;
    std::string m_failurePath;
    int64_t m_decoded = 0;
    bool m_sliceHasRecord = false;  // a report of the current slice has been decoded
    std::vector<uint8_t> m_pending;
    int64_t m_sliceLimit = 0;
    int64_t m_slicesFull = 0;
};

// The recording loop: slices until stop is raised, the slice limit is reached or a file
// fails. Returns the failure (None when stopped). The last file is closed on every path.
CaptureFailure RunCaptureRecording(CCaptureRecorder& recorder, ICaptureBlockSource& source, const std::atomic<int>& stop);
