/*
 * Records blocks into slice files and decodes the same bytes into the series. One scanner sees
 * every block passed to ScanBlock and fills the series; a second sees just the bytes the file
 * accepted and counts the records in it. OpenSlice carries both scanners' counters into totals
 * before resetting them. The first failure sticks and prevents further slices. RunCaptureRecording
 * sets the order: Begin, OpenSlice, then WriteBlock, ScanBlock and Commit for each block.
 */
#include "capture_recorder.h"

#include "capture_reader.h"

#include <algorithm>

CCaptureRecorder::CCaptureRecorder(ICaptureFileSystem& fs, std::string folder, CCaptureSeries& series,
                                   const double triggerDb[CAPTURE_GATES])
    : m_fs(fs), m_folder(std::move(folder)), m_series(series)
{
    std::copy(triggerDb, triggerDb + CAPTURE_GATES, m_trigger);
    m_written.SetLogBadTailers(false);  // the scan of what arrived has logged them
    // The sink captures this, so the recorder must stay at the same address. The row is appended
    // before onRecord runs, so the callback finds it in the series.
    m_scanner.SetRecordSink([this](const RealtimeRecord& r) {
        // Reports beyond the slice's C stay in the file but are not decoded.
        if (m_series.Full()) return;
        CaptureRow row;
        DecodeCaptureRow(r, m_trigger, &row);
        m_series.Append(row);
        ++m_decoded;
        if (onRecord) onRecord();
    });
}

CCaptureRecorder::~CCaptureRecorder() { CloseSlice(); }

// Keeps the first failure and its path, and returns false so that callers can return its result
// directly.
bool CCaptureRecorder::Fail(CaptureFailure f, const std::string& path)
{
    if (m_failure == CaptureFailure::None) {
        m_failure = f;
        m_failurePath = path;
    }
    return false;
}

bool CCaptureRecorder::Begin()
{
    // With no capacity SliceFull is true at once, and the recording loop would create file after
    // file without fetching a block.
    if (m_series.Capacity() <= 0) return Fail(CaptureFailure::NoCapacity, m_folder);
    if (!m_fs.CreateFolder(m_folder)) return Fail(CaptureFailure::FolderCreate, m_folder);
    return true;
}

bool CCaptureRecorder::OpenSlice()
{
    CloseSlice();
    // Also catches a failure from the close just above.
    if (m_failure != CaptureFailure::None) return false;
    m_file = m_fs.CreateInFolder(m_folder);
    if (!m_file) return Fail(CaptureFailure::FileCreate, m_folder);
    m_filePath = m_file->Path();
    m_files.push_back(m_filePath);
    // Must precede Reset, which starts the next slice's counts. After slices of 140 and 60
    // records, Counters reports 200.
    m_done += m_scanner.Counters();
    m_scanner.Reset();
    m_inClosedFiles += static_cast<int64_t>(m_written.Counters().recordsDecoded);
    m_written.Reset();
    m_series.Clear();
    if (onSliceOpened) onSliceOpened(m_filePath);
    return true;
}

bool CCaptureRecorder::WriteBlock(const uint8_t* data, size_t len)
{
    if (!m_file) return false;
    const size_t taken = m_file->Write(data, len);
    // Given the accepted part alone, so a frame cut off by a full disk is not counted as kept.
    m_written.Feed(data, taken);
    if (taken != len) {
        // The write failure is what is reported; the close of that file fails as well.
        Fail(CaptureFailure::FileWrite, m_filePath);
        CloseSlice();
        return false;
    }
    return true;
}

void CCaptureRecorder::ScanBlock(const uint8_t* data, size_t len) { m_scanner.Feed(data, len); }

bool CCaptureRecorder::CloseSlice()
{
    if (!m_file) return true;
    // m_file is empty before Close runs, so a second CloseSlice returns true without closing
    // again.
    std::unique_ptr<ICaptureFile> file = std::move(m_file);
    if (!file->Close()) return Fail(CaptureFailure::FileClose, m_filePath);
    return true;
}

int64_t CCaptureRecorder::RecordsInFiles() const
{
    // m_written keeps its counts after a close until the next OpenSlice, so the last file is
    // counted exactly once.
    return m_inClosedFiles + static_cast<int64_t>(m_written.Counters().recordsDecoded);
}

ReportScanCounters CCaptureRecorder::Counters() const
{
    ReportScanCounters c = m_done;
    c += m_scanner.Counters();
    return c;
}

CaptureFailure RunCaptureRecording(CCaptureRecorder& recorder, ICaptureBlockSource& source, const std::atomic<int>& stop)
{
    if (!recorder.Begin()) return recorder.Failure();
    while (!stop.load()) {
        if (!recorder.OpenSlice()) break;
        // Checked between blocks, so the block that fills a slice still goes whole into that file.
        while (!stop.load() && !recorder.SliceFull()) {
            const uint8_t* data = nullptr;
            size_t len = 0;
            // A time-out leads back to the stop check.
            if (!source.Fetch(&data, &len)) continue;
            const bool written = recorder.WriteBlock(data, len);
            // The block is decoded even when the file failed: the series show what arrived.
            recorder.ScanBlock(data, len);
            // The block is given back once both the file and the scanner are done with it.
            source.Commit();
            if (!written) return recorder.Failure();
        }
        if (!recorder.CloseSlice()) break;
    }
    recorder.CloseSlice();
    return recorder.Failure();
}
