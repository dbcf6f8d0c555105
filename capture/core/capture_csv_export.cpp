#include "capture_csv_export.h"

#include "capture_csv.h"
#include "capture_file_platform.h"
#include "capture_reader.h"
#include "device/common/path_utf8.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::FILE* OpenForWriting(const std::string& path, bool exclusive)
{
#if defined(_WIN32)
    return _wfopen(hxpath::FromUtf8(path).c_str(), exclusive ? L"wbx" : L"wb");
#else
    return std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
#endif
}

// The temporary file beside target: a leftover regular file of an earlier run is removed,
// anything else of that name (a symlink planted there) makes the export fail rather than be
// followed.
std::FILE* OpenTemporary(const std::string& temp)
{
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(hxpath::FromUtf8(temp), ec))) fs::remove(hxpath::FromUtf8(temp), ec);
    return OpenForWriting(temp, true);
}

CaptureCsvExport ExportToPath(const std::vector<std::string>& inputs, const std::string& out, double fps,
                              const double triggerDb[CAPTURE_GATES])
{
    CaptureCsvExport result;
    const bool toStdout = out == "-";
    std::string target = out;
    // Devices, FIFOs and what a symlink names that is not a regular file are written into as
    // they are; a regular file (through a symlink too) is replaced once the export is complete.
    const bool replace = !toStdout && ClassifyCaptureOutput(out, &target) == CaptureOutputKind::Replace;
    const std::string temp = target + ".part";
    std::FILE* f = toStdout ? stdout : replace ? OpenTemporary(temp) : OpenForWriting(target, false);
    if (!f) {
        result.failedPath = out;
        return result;
    }
    result = ExportCaptureCsv(inputs, f, fps, triggerDb);
    const bool writeOk = (toStdout || std::fclose(f) == 0) && result.ok;
    result.ok = false;
    std::error_code ec;
    if (!writeOk && !result.inputFailed) result.failedPath = out;
    if (!writeOk) {
        if (replace) fs::remove(hxpath::FromUtf8(temp), ec);
        return result;
    }
    if (replace) {
        // A replaced file keeps its permissions; a new one has the umask's.
        const fs::file_status old = fs::status(hxpath::FromUtf8(target), ec);
        if (!ec && fs::is_regular_file(old)) fs::permissions(hxpath::FromUtf8(temp), old.permissions(), ec);
        fs::rename(hxpath::FromUtf8(temp), hxpath::FromUtf8(target), ec);
        if (ec) {
            fs::remove(hxpath::FromUtf8(temp), ec);
            result.failedPath = out;
            return result;
        }
    }
    result.ok = true;
    return result;
}
}  // namespace

CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, std::FILE* out, double fps,
                                  const double triggerDb[CAPTURE_GATES], const std::atomic<int>* stop)
{
    CaptureCsvExport result;
    try {
        CCaptureCsvWriter writer(out, fps);
        writer.WriteHeader();
        const CaptureFilesRead read = ReadCaptureFiles(
            inputs, [&](const RealtimeRecord& record) { return writer.WriteRow(result.rows++, record, triggerDb); }, stop);
        result.counters = read.counters;
        result.inputFailed = !read.failedPath.empty();
        result.failedPath = read.failedPath;
        result.ok = writer.Flush() && !result.inputFailed;
    } catch (...) {  // no memory for the buffer or the shared texts
        result.ok = false;
    }
    return result;
}

CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, const std::string& out, double fps,
                                  const double triggerDb[CAPTURE_GATES])
{
    CaptureCsvExport result;
    try {
        return ExportToPath(inputs, out, fps, triggerDb);
    } catch (...) {  // paths of the file system's calls that could not be allocated
        result.failedPath = out;
        return result;
    }
}
