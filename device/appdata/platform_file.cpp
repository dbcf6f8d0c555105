#include "platform_file.h"

#if defined(_WIN32)
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

#if defined(_WIN32)

FILE* OpenFileDenyWriters(const fs::path& path)
{
    return _wfsopen(path.c_str(), L"wb", _SH_DENYWR);
}

#else

FILE* OpenFileDenyWriters(const fs::path& path)
{
    // The log's name is the tool's own: a link planted there is not followed, and a FIFO
    // neither blocks the open nor is written.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Lock before truncating: a file held by another writer is left as it is.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

#endif
