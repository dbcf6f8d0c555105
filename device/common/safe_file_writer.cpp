#include "safe_file_writer.h"

#include "path_utf8.h"

#include <cerrno>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, const std::string& what, int err)
{
    if (error) *error = what + ": " + std::generic_category().message(err);
    return false;
}

// Unique name beside the destination, so the final rename stays within one file system.
fs::path TempPathBeside(const fs::path& target)
{
    // One generator per thread, so drawing a name needs no lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    // Zero-padded to 16 hex digits: a draw of 255 gives ".tmp-00000000000000ff", 21 characters,
    // which fits the buffer.
    std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(rng()));
    fs::path tmp = target;
    // += extends the file name itself, where / would add a path level: "out.csv" becomes
    // "out.csv.tmp-...".
    tmp += suffix;
    return tmp;
}

// A file kept elsewhere behind a symbolic link stays a link: its destination is the file to
// write (also when the destination does not exist yet).
fs::path ResolveLink(const fs::path& target)
{
    fs::path p = target;
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own bound on a chain of links
        std::error_code ec;
        // Looks at the link itself, not its destination. A missing path is no link either, so a
        // dangling link yields the name it points to.
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from the folder holding it, not the working directory: /a/cfg
        // linking to ../b/cfg gives /a/../b/cfg.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

// A name the tool chose is a regular file or free. Anything else there was put by someone
// else; the final rename replaces a link swapped in later rather than following it.
bool OwnNameIsUsable(const fs::path& target, std::string* error)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(target, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return true;
    const char* what = fs::is_symlink(st) ? "a symbolic link" : fs::is_directory(st) ? "a folder"
                                                                                     : "not a regular file";
    if (error) *error = "cannot write " + hxpath::ToUtf8(target) + ", it is " + what;
    return false;
}

}  // namespace

CSafeFileWriter::~CSafeFileWriter() { Abandon(); }

bool CSafeFileWriter::Write(const void* data, size_t size)
{
    if (!m_file) return false;
    // Nothing is passed to fwrite here, so data may be null; an earlier failure is still reported.
    if (size == 0) return !m_writeFailed;
    if (std::fwrite(data, 1, size, m_file) != size) {
        // Only the first failure's reason is kept for Commit; ENOSPC stands in when errno gives
        // none.
        if (!m_writeFailed) m_writeErrno = errno ? errno : ENOSPC;
        m_writeFailed = true;
    }
    return !m_writeFailed;
}

// Works in any state and may be repeated. The stream is closed before the removal because Windows
// refuses to delete a file that stdio holds open. When writing through, m_temp is empty, so the
// device itself is never removed.
void CSafeFileWriter::Abandon()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temp.empty()) {
        std::error_code ec;
        fs::remove(m_temp, ec);
        m_temp.clear();
    }
}

#if defined(_WIN32)

bool CSafeFileWriter::Open(const fs::path& target, std::string* error, FileNaming naming)
{
    Abandon();
    m_writeFailed = false;
    m_writeErrno = 0;
    if (naming == FileNaming::ByTool && !OwnNameIsUsable(target, error)) return false;
    m_destination = ResolveLink(target);
    std::error_code ec;
    const fs::file_status st = fs::status(m_destination, ec);
    m_through = fs::exists(st) && !fs::is_regular_file(st);
    if (fs::is_directory(st)) return Fail(error, "cannot write " + hxpath::ToUtf8(m_destination) + ", it is a folder", EISDIR);
    if (m_through) {
        m_file = _wfopen(m_destination.c_str(), L"wb");
        if (!m_file) return Fail(error, "cannot open " + hxpath::ToUtf8(m_destination), errno);
        return true;
    }
    const DWORD attributes = GetFileAttributesW(m_destination.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return Fail(error, "cannot replace " + hxpath::ToUtf8(m_destination) + ", it is read-only", EACCES);
    m_temp = TempPathBeside(m_destination);
    m_file = _wfopen(m_temp.c_str(), L"wbx");
    if (!m_file) {
        const int err = errno;
        m_temp.clear();
        return Fail(error, "cannot create a file beside " + hxpath::ToUtf8(m_destination), err);
    }
    return true;
}

bool CSafeFileWriter::Commit(std::string* error)
{
    if (!m_file) return Fail(error, "nothing to write", EBADF);
    const std::string name = hxpath::ToUtf8(m_destination);
    bool ok = !m_writeFailed && std::fflush(m_file) == 0 && !std::ferror(m_file);
    int err = m_writeFailed ? m_writeErrno : errno;
    // Forces the data to disk before the rename, so the final name never refers to content still
    // in the cache. A device has no rename to protect.
    if (ok && !m_through && _commit(_fileno(m_file)) != 0) {
        ok = false;
        err = errno;
    }
    // Closed even after an error, and before MoveFileExW, which cannot move a file that is still
    // open here. An earlier error keeps its own code.
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    m_file = nullptr;
    if (!ok) {
        Abandon();
        return Fail(error, "cannot write " + name, err ? err : EIO);
    }
    if (m_through) return true;
    if (!MoveFileExW(m_temp.c_str(), m_destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Read before Abandon, whose file calls could overwrite it. It is a Win32 code, not an
        // errno, so Fail could not word it.
        const DWORD code = GetLastError();
        Abandon();
        if (error) *error = "cannot replace " + name + ": error " + std::to_string(code);
        return false;
    }
    m_temp.clear();
    return true;
}

#else

bool CSafeFileWriter::Open(const fs::path& target, std::string* error, FileNaming naming)
{
    Abandon();
    m_writeFailed = false;
    m_writeErrno = 0;
    m_through = false;
    m_keepMode = false;
    if (naming == FileNaming::ByTool && !OwnNameIsUsable(target, error)) return false;
    m_destination = ResolveLink(target);
    const std::string name = hxpath::ToUtf8(m_destination);

    struct stat st {};
    const bool exists = ::stat(m_destination.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Fail(error, "cannot write " + name, errno);
    if (exists && S_ISDIR(st.st_mode)) return Fail(error, "cannot write " + name + ", it is a folder", EISDIR);

    if (exists && !S_ISREG(st.st_mode)) {
        // Written through. Non-blocking open: a FIFO nobody reads fails with ENXIO at once.
        m_through = true;
        const int fd = ::open(m_destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENXIO && S_ISFIFO(st.st_mode)) return Fail(error, "cannot write " + name + ", nothing reads from it", err);
            return Fail(error, "cannot open " + name, err);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            const int err = errno;
            ::close(fd);
            return Fail(error, "cannot open " + name, err);
        }
        return true;
    }

    if (exists) {
        // The rename needs only the folder's permission, so a file nobody may write would be
        // replaced anyway. A file without any write bit counts as read-only even for root:
        // the mode is what its owner asked for.
        const mode_t mode = st.st_mode & 07777;
        if ((mode & 0222) == 0 || ::access(m_destination.c_str(), W_OK) != 0) {
            const int err = (mode & 0222) == 0 ? EACCES : errno;
            return Fail(error, "cannot replace " + name + ", it is read-only", err);
        }
        m_keepMode = true;
        m_mode = mode;
        m_uid = static_cast<long>(st.st_uid);
        m_gid = static_cast<long>(st.st_gid);
    }
    m_temp = TempPathBeside(m_destination);
    // A new file gets the umask's bits; a replaced one gets its own mode at commit.
    const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0) {
        const int err = errno;
        m_temp.clear();
        return Fail(error, "cannot create a file beside " + name, err);
    }
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        Abandon();
        return Fail(error, "cannot create a file beside " + name, err);
    }
    return true;
}

bool CSafeFileWriter::Commit(std::string* error)
{
    if (!m_file) return Fail(error, "nothing to write", EBADF);
    const std::string name = hxpath::ToUtf8(m_destination);
    auto failNow = [&](const std::string& what, int err) {
        Abandon();
        return Fail(error, what, err ? err : EIO);
    };
    if (m_writeFailed) return failNow("cannot write " + name, m_writeErrno);
    if (std::fflush(m_file) != 0 || std::ferror(m_file)) return failNow("cannot write " + name, errno);
    const int fd = ::fileno(m_file);
    if (!m_through) {
        if (m_keepMode) {
            // The owner and group too where this process may give them (root); else they
            // become this user's, as with any new file.
            if (::fchown(fd, static_cast<uid_t>(m_uid), static_cast<gid_t>(m_gid)) != 0) { /* not permitted */
            }
            if (::fchmod(fd, static_cast<mode_t>(m_mode)) != 0) return failNow("cannot set the mode of " + name, errno);
        }
        if (::fsync(fd) != 0) return failNow("cannot flush " + name, errno);
    }
    const int rc = std::fclose(m_file);
    m_file = nullptr;
    if (rc != 0) return failNow("cannot write " + name, errno);
    if (m_through) return true;
    if (::rename(m_temp.c_str(), m_destination.c_str()) != 0) return failNow("cannot replace " + name, errno);
    m_temp.clear();

    // Make the rename itself durable; a failure here no longer endangers either version.
    const fs::path dir = m_destination.parent_path();
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

#endif

bool ReplaceFileContent(const fs::path& target, const void* data, size_t size, std::string* error,
                        FileNaming naming)
{
    CSafeFileWriter writer;
    if (!writer.Open(target, error, naming)) return false;
    writer.Write(data, size);
    return writer.Commit(error);
}
