#include "platform_file.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "device/common/path_utf8.h"

#if defined(_WIN32)
#include <io.h>
#include <share.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& what, int err)
{
    if (error) *error = what + ": " + std::generic_category().message(err);
}

// Unique name beside target, so the final rename stays within one file system.
fs::path TempPathBeside(const fs::path& target)
{
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(rng()));
    fs::path tmp = target;
    tmp += suffix;
    return tmp;
}

// A settings file kept elsewhere behind a symbolic link stays a link: its destination is the
// file to replace.
fs::path ResolveLink(const fs::path& target)
{
    std::error_code ec;
    if (!fs::is_symlink(target, ec)) return target;
    fs::path real = fs::weakly_canonical(target, ec);
    return ec ? target : real;
}

}  // namespace

#if defined(_WIN32)

bool ReplaceFileContent(const fs::path& linkOrFile, const void* data, size_t size, std::string* error)
{
    const fs::path target = ResolveLink(linkOrFile);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (error) *error = "cannot replace " + hxpath::ToUtf8(target) + ", it is read-only";
        return false;
    }
    fs::path tmp = TempPathBeside(target);
    FILE* f = _wfopen(tmp.c_str(), L"wbx");
    if (!f) {
        SetError(error, "cannot create " + hxpath::ToUtf8(tmp), errno);
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    int err = errno;
    ok = ok && std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
    if (!ok) err = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        SetError(error, "cannot write " + hxpath::ToUtf8(tmp), err);
        _wremove(tmp.c_str());
        return false;
    }
    if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error) *error = "cannot replace " + hxpath::ToUtf8(target) + ": error " + std::to_string(GetLastError());
        _wremove(tmp.c_str());
        return false;
    }
    return true;
}

FILE* OpenFileDenyWriters(const fs::path& path)
{
    return _wfsopen(path.c_str(), L"wb", _SH_DENYWR);
}

#else

bool ReplaceFileContent(const fs::path& linkOrFile, const void* data, size_t size, std::string* error)
{
    const fs::path target = ResolveLink(linkOrFile);
    // Keep the permissions of the file being replaced.
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // The rename would replace a file nobody may write, since it needs only the folder's
        // permission. A file without any write bit counts as read-only even for root, who could
        // open it anyway: the mode is what its owner asked for.
        if ((mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
            const int err = (mode & 0222) == 0 ? EACCES : errno;
            SetError(error, "cannot replace " + hxpath::ToUtf8(target) + ", it is read-only", err);
            return false;
        }
    }

    fs::path tmp = TempPathBeside(target);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, "cannot create " + hxpath::ToUtf8(tmp), errno);
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        SetError(error, what, err);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write " + hxpath::ToUtf8(tmp), n < 0 ? errno : ENOSPC);
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fchmod(fd, mode) != 0) return fail("cannot set the mode of " + hxpath::ToUtf8(tmp), errno);
    if (::fsync(fd) != 0) return fail("cannot flush " + hxpath::ToUtf8(tmp), errno);
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0) return fail("cannot close " + hxpath::ToUtf8(tmp), errno);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail("cannot replace " + hxpath::ToUtf8(target), errno);

    // Make the rename itself durable; a failure here no longer endangers either version.
    fs::path dir = target.parent_path();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

FILE* OpenFileDenyWriters(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // Lock before truncating: a file held by another writer is left as it is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f) ::close(fd);
    return f;
}

#endif
