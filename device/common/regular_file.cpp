#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::FILE* Refuse(RegularFileOpen why, int err, RegularFileOpen* status, std::string* error)
{
    if (status) *status = why;
    if (error) {
        switch (why) {
        case RegularFileOpen::Missing: *error = "no such file"; break;
        case RegularFileOpen::NotRegular: *error = "not a regular file (a device, FIFO or folder)"; break;
        default: *error = std::string("cannot be opened: ") + std::strerror(err); break;
        }
    }
    return nullptr;
}

}  // namespace

#if defined(_WIN32)

// Named pipes and devices live outside the file namespace that reports regular files.
std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, RegularFileOpen* status, std::string* error)
{
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) return Refuse(RegularFileOpen::Missing, ENOENT, status, error);
    if (!std::filesystem::is_regular_file(st)) return Refuse(RegularFileOpen::NotRegular, 0, status, error);
    std::FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return Refuse(RegularFileOpen::Failed, errno, status, error);
    if (status) *status = RegularFileOpen::Opened;
    return f;
}

#else

std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, RegularFileOpen* status, std::string* error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return Refuse(err == ENOENT || err == ENOTDIR ? RegularFileOpen::Missing : RegularFileOpen::Failed, err,
                      status, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refuse(RegularFileOpen::NotRegular, 0, status, error);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        return Refuse(RegularFileOpen::Failed, err, status, error);
    }
    if (status) *status = RegularFileOpen::Opened;
    return f;
}

#endif
