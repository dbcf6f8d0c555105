#if !defined(_WIN32)
#include "capture_file_platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenCaptureInput(const std::string& path, CaptureOpenStatus* status)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *status = errno == ENOENT || errno == ENOTDIR ? CaptureOpenStatus::Missing : CaptureOpenStatus::Failed;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *status = CaptureOpenStatus::NotRegular;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        *status = CaptureOpenStatus::Failed;
        return nullptr;
    }
    *status = CaptureOpenStatus::Opened;
    return f;
}

#endif
