/*
 * Does the same two jobs through std::filesystem: opens regular files for reading and sorts output
 * paths into replace or write through. UTF-8 paths become wide ones first, and file system errors
 * come back in an error_code or a status instead of as exceptions. Here the type is checked by
 * path before the file is opened.
 */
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
    // A status that could not be determined also counts as not existing, so it is reported as
    // Missing.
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

CaptureOutputKind ClassifyCaptureOutput(const std::string& path, std::string* target)
{
    *target = path;
    const std::filesystem::path p = hxpath::FromUtf8(path);
    std::error_code ec;
    // symlink_status looks at the link itself, where status would follow it.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) {
        const std::filesystem::path resolved = std::filesystem::canonical(p, ec);
        // canonical needs an existing target, so a dangling link ends here with *target still the
        // path as given.
        if (ec) return CaptureOutputKind::WriteThrough;
        *target = hxpath::ToUtf8(resolved);
        return std::filesystem::is_regular_file(resolved, ec) ? CaptureOutputKind::Replace : CaptureOutputKind::WriteThrough;
    }
    const std::filesystem::file_status st = std::filesystem::status(p, ec);
    return !std::filesystem::exists(st) || std::filesystem::is_regular_file(st) ? CaptureOutputKind::Replace
                                                                                : CaptureOutputKind::WriteThrough;
}
#endif
