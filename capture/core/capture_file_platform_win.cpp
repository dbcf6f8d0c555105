#if defined(_WIN32)
#include "capture_file_platform.h"

#include "device/common/path_utf8.h"

#include <filesystem>
#include <system_error>

std::FILE* OpenCaptureInput(const std::string& path, CaptureOpenStatus* status)
{
    const std::filesystem::path p = hxpath::FromUtf8(path);
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(p, ec);
    if (!std::filesystem::exists(st)) {
        *status = CaptureOpenStatus::Missing;
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(st)) {
        *status = CaptureOpenStatus::NotRegular;
        return nullptr;
    }
    std::FILE* f = _wfopen(p.c_str(), L"rb");
    *status = f ? CaptureOpenStatus::Opened : CaptureOpenStatus::Failed;
    return f;
}

#endif
