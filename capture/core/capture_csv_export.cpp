#include "capture_csv_export.h"

#include "capture_csv.h"
#include "capture_reader.h"
#include "device/common/path_utf8.h"
#include "device/common/safe_file_writer.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Something other than a file or a folder (through symlinks): a device, a FIFO, a socket.
bool IsNotAFile(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_regular_file(st) && !fs::is_directory(st);
}

CaptureCsvExport ExportToFile(const std::vector<std::string>& inputs, const std::string& out, double fps,
                              const double triggerDb[CAPTURE_GATES])
{
    CaptureCsvExport result;
    const fs::path target = hxpath::FromUtf8(out);
    auto refuse = [&](std::string error, bool notFile) {
        CaptureCsvExport failed;
        failed.failedPath = out;
        failed.error = std::move(error);
        failed.outputNotFile = notFile;
        return failed;
    };
    const char* notFileText = "not a file (a device, a FIFO or a socket)";
    // Looked at before the open, so that a device is never opened at all.
    if (IsNotAFile(target)) return refuse(notFileText, true);
    CSafeFileWriter writer;
    std::string error;
    if (!writer.Open(target, &error)) return refuse(error, false);
    if (writer.WritesThrough()) {  // swapped in after the look: the open did not wait, nothing is written
        writer.Abandon();
        return refuse(notFileText, true);
    }
    result = ExportCaptureCsv(inputs, writer.File(), fps, triggerDb);
    if (!result.ok) {
        writer.Abandon();
        if (!result.inputFailed) result.failedPath = out;
        return result;
    }
    if (!writer.Commit(&error)) {
        result.ok = false;
        result.failedPath = out;
        result.error = error;
    }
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
    try {
        return ExportToFile(inputs, out, fps, triggerDb);
    } catch (...) {  // paths of the file system's calls that could not be allocated
        CaptureCsvExport result;
        result.failedPath = out;
        return result;
    }
}
