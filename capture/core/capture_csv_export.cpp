#include "capture_csv_export.h"

#include "capture_csv.h"
#include "capture_csv_batches.h"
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

}  // namespace

CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, const std::string& out, double fps,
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
    bool writeOk = true;
    {
        CCaptureCsvWriter writer(f, fps);
        writer.WriteHeader();
        CCaptureCsvRowBatches batches(fps, triggerDb);
        for (const std::string& input : inputs) {
            const CaptureReadResult r = ReadCaptureFile(input, [&](const RealtimeRecord& record) {
                if (batches.Add(record)) return true;
                result.rows += batches.WriteTo(writer, result.rows);
                return !writer.Failed();
            });
            result.counters += r.counters;
            if (!r.opened || r.readError) {
                result.inputFailed = true;
                result.failedPath = input;
                break;
            }
            if (writer.Failed()) break;
        }
        // A batch may span files; the last one and the text still held go out here.
        result.rows += batches.WriteTo(writer, result.rows);
        batches.Finish(writer);
        writeOk = writer.Flush();
    }
    if (!toStdout) writeOk = std::fclose(f) == 0 && writeOk;
    std::error_code ec;
    if (!writeOk && !result.inputFailed) result.failedPath = out;
    if (!writeOk || result.inputFailed) {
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
