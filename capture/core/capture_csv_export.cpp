#include "capture_csv_export.h"

#include "capture_csv.h"
#include "capture_reader.h"
#include "device/common/path_utf8.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::FILE* OpenForWriting(const std::string& path)
{
#if defined(_WIN32)
    return _wfopen(hxpath::FromUtf8(path).c_str(), L"wb");
#else
    return std::fopen(hxpath::FromUtf8(path).c_str(), "wb");
#endif
}

}  // namespace

CaptureCsvExport ExportCaptureCsv(const std::vector<std::string>& inputs, const std::string& out, double fps,
                                  const double triggerDb[CAPTURE_GATES])
{
    CaptureCsvExport result;
    const bool toStdout = out == "-";
    const std::string temp = out + ".part";
    std::FILE* f = toStdout ? stdout : OpenForWriting(temp);
    if (!f) {
        result.failedPath = out;
        return result;
    }
    bool writeOk = true;
    {
        CCaptureCsvWriter writer(f, fps);
        writer.WriteHeader();
        CaptureRow row;
        for (const std::string& input : inputs) {
            const CaptureReadResult r = ReadCaptureFile(input, [&](const RealtimeRecord& record) {
                DecodeCaptureRow(record, triggerDb, &row);
                if (!writer.WriteRow(result.rows, row)) return false;
                ++result.rows;
                return true;
            });
            result.counters += r.counters;
            if (!r.opened || r.readError) {
                result.inputFailed = true;
                result.failedPath = input;
                break;
            }
            if (writer.Failed()) break;
        }
        writeOk = writer.Flush();
    }
    if (!toStdout) writeOk = std::fclose(f) == 0 && writeOk;
    std::error_code ec;
    if (!writeOk && !result.inputFailed) result.failedPath = out;
    if (!writeOk || result.inputFailed) {
        if (!toStdout) std::filesystem::remove(hxpath::FromUtf8(temp), ec);
        return result;
    }
    if (!toStdout) {
        std::filesystem::rename(hxpath::FromUtf8(temp), hxpath::FromUtf8(out), ec);
        if (ec) {
            std::filesystem::remove(hxpath::FromUtf8(temp), ec);
            result.failedPath = out;
            return result;
        }
    }
    result.ok = true;
    return result;
}
