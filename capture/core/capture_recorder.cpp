#include "capture_recorder.h"

#include "capture_reader.h"

#include <algorithm>
#include <cstddef>

CCaptureRecorder::CCaptureRecorder(ICaptureFileSystem& fs, std::string folder, CCaptureSeries& series,
                                   const double triggerDb[CAPTURE_GATES])
    : m_fs(fs), m_folder(std::move(folder)), m_series(series)
{
    std::copy(triggerDb, triggerDb + CAPTURE_GATES, m_trigger);
    m_written.SetLogBadTailers(false);  // the scan of what arrived has logged them
    m_scanner.SetRecordSink([this](const RealtimeRecord& r) {
        // The first report after a full slice starts the next one: the series show it from here.
        if (!m_sliceHasRecord) {
            m_sliceHasRecord = true;
            m_series.Clear();
        }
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
    if (m_series.Capacity() <= 0) return Fail(CaptureFailure::NoCapacity, m_folder);
    if (!m_fs.CreateFolder(m_folder)) return Fail(CaptureFailure::FolderCreate, m_folder);
    m_series.Clear();
    return true;
}

bool CCaptureRecorder::TakeBlock(const uint8_t* data, size_t len)
{
    if (m_failure != CaptureFailure::None) return false;
    if (!m_file) return OpenSliceWith(data, len);
    const bool written = Write(data, len);
    // Decoded even when the file failed: the series show what arrived.
    m_scanner.Feed(data, len);
    if (!written) return false;
    return m_series.Full() ? EndSlice() : true;
}

bool CCaptureRecorder::OpenSliceWith(const uint8_t* data, size_t len)
{
    m_scanner.Feed(data, len);
    m_pending.insert(m_pending.end(), data, data + len);
    if (!m_sliceHasRecord) {
        if (m_pending.size() > kPendingBytes)
            m_pending.erase(m_pending.begin(), m_pending.end() - static_cast<std::ptrdiff_t>(kPendingBytes));
        return true;
    }
    m_file = m_fs.CreateInFolder(m_folder);
    if (!m_file) return Fail(CaptureFailure::FileCreate, m_folder);
    m_filePath = m_file->Path();
    m_files.push_back(m_filePath);
    if (onSliceOpened) onSliceOpened(m_filePath);
    std::vector<uint8_t> bytes;
    bytes.swap(m_pending);
    if (!Write(bytes.data(), bytes.size())) return false;
    return m_series.Full() ? EndSlice() : true;
}

bool CCaptureRecorder::Write(const uint8_t* data, size_t len)
{
    const size_t taken = m_file->Write(data, len);
    m_written.Feed(data, taken);
    if (taken != len) {
        // The write failure is what is reported; the close of that file fails as well.
        Fail(CaptureFailure::FileWrite, m_filePath);
        CloseSlice();
        return false;
    }
    return true;
}

bool CCaptureRecorder::EndSlice()
{
    if (!CloseSlice()) return false;
    ++m_slicesFull;
    // A report split across the boundary is in neither slice's series.
    m_done += m_scanner.Counters();
    m_scanner.Reset();
    m_inClosedFiles += static_cast<int64_t>(m_written.Counters().recordsDecoded);
    m_written.Reset();
    m_sliceHasRecord = false;
    return true;
}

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
    while (!stop.load() && !recorder.SliceLimitReached()) {
        const uint8_t* data = nullptr;
        size_t len = 0;
        if (!source.Fetch(&data, &len)) continue;
        const bool taken = recorder.TakeBlock(data, len);
        source.Commit();
        if (!taken) break;
    }
    recorder.CloseSlice();
    return recorder.Failure();
}
