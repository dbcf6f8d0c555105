/*
 * Checks input files and writes output so that a regular target changes only when the output is
 * complete. Open chooses between stdout for "-", direct writing to a device or FIFO, and a
 * temporary file beside the target; Commit closes the stream and renames the temporary file over
 * the target. Abandon, which the destructor also runs, closes and removes whatever was not
 * committed. An empty m_temp means there is nothing to rename or remove.
 */
#include "cli_files.h"

#include "device/common/path_utf8.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The path a chain of symbolic links ends at (the path itself when it is none); a loop ends
// after as many steps as the system allows.
fs::path FollowLinks(fs::path p)
{
    std::error_code ec;
    // symlink_status looks at the link itself. A name that does not exist is no link and ends the
    // loop, so a dangling link leads to the file it names.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
        const fs::path next = fs::read_symlink(p, ec);
        if (ec) break;
        // A relative link counts from its own folder: /a/l pointing to b/f gives /a/b/f.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

#if !defined(_WIN32)

bool CliInputIsRegularFile(const std::string& path, std::string* error)
{
    // Opened without blocking, and judged by what was opened, not by the name.
    const int fd = ::open(hxpath::FromUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno == ENOENT ? "no such file" : Reason("cannot be opened");
        return false;
    }
    struct stat st {};
    // The descriptor is asked, since the name could meanwhile lead to another file.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) *error = "not a regular file (a device, FIFO or folder)";
    return regular;
}

bool CliOutputFile::Open(const std::string& path, std::string* error)
{
    // Drops an output still open from an earlier call.
    Abandon();
    if (path == "-") {
        m_file = stdout;
        m_stdout = true;
        return true;
    }
    // Renaming over a link would replace the link itself, so the file behind it becomes the
    // target.
    const fs::path target = FollowLinks(hxpath::FromUtf8(path));
    m_target = target.string();
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            *error = "is a folder";
            return false;
        }
        // Written through. A FIFO without a reader would block the open: it fails instead.
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = errno == ENXIO ? "a FIFO that nobody reads" : Reason("cannot be opened");
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Blocking again by now, so writes to a full FIFO wait for the reader instead of failing
        // with EAGAIN.
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            *error = Reason("cannot be opened");
            return false;
        }
        return true;
    }
    // Beside the target, under a name of its own: an existing file (or link) there is left alone.
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    // For "out.dat" this tries "out.dat.part", then "out.dat.part.<pid>.1" and so on. O_EXCL makes
    // a taken name fail with EEXIST, the only error that moves on to the next name.
    for (int n = 0; n < 100 && !m_file; ++n) {
        const std::string temp = m_target + ".part" + (n ? "." + std::to_string(::getpid()) + "." + std::to_string(n) : "");
        // A replacement starts private to its owner until fchmod sets the old mode; a new file
        // gets 0666 less the umask.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = Reason("cannot be written");
            return false;
        }
        if (exists) ::fchmod(fd, mode);  // a replaced file keeps its mode
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            ::close(fd);
            ::unlink(temp.c_str());
            *error = Reason("cannot be written");
            return false;
        }
        // Set only once the file is ours, so Abandon cannot delete somebody else's.
        m_temp = temp;
    }
    if (!m_file) *error = "no free name for a temporary file beside it";
    return m_file != nullptr;
}

#else

bool CliInputIsRegularFile(const std::string& path, std::string* error)
{
    std::error_code ec;
    const auto status = fs::status(hxpath::FromUtf8(path), ec);
    if (ec || !fs::exists(status)) {
        *error = "no such file";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        *error = "not a regular file (a device or folder)";
        return false;
    }
    return true;
}

bool CliOutputFile::Open(const std::string& path, std::string* error)
{
    Abandon();
    if (path == "-") {
        m_file = stdout;
        m_stdout = true;
        return true;
    }
    const fs::path target = FollowLinks(hxpath::FromUtf8(path));
    m_target = target.string();
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        m_file = _wfopen(target.c_str(), L"wb");  // written through (a device such as NUL)
    } else {
        m_temp = m_target + ".part";
        m_file = _wfopen(hxpath::FromUtf8(m_temp).c_str(), L"wbx");
        // "x" refuses an existing file; clearing the name keeps Abandon from removing that one.
        if (!m_file) m_temp.clear();
    }
    if (!m_file) *error = "cannot be written";
    return m_file != nullptr;
}

#endif

CliOutputFile::~CliOutputFile() { Abandon(); }

bool CliOutputFile::Commit(std::string* error)
{
    if (!m_file) {
        *error = "not open";
        return false;
    }
    if (m_stdout) {
        // Flushed but not closed, as stdout belongs to the whole process.
        const bool ok = std::fflush(stdout) == 0;
        m_file = nullptr;
        if (!ok) *error = Reason("cannot be written");
        return ok;
    }
    // Closing writes out the last buffered bytes, so a full disk may show only here. The pointer
    // is cleared even on failure, because a stream must not be closed twice.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed) {
        *error = Reason("cannot be written (disk full?)");
        Abandon();
        return false;
    }
    if (m_temp.empty()) return true;
    std::error_code ec;
    // Both names are in one folder, so this is a plain rename that replaces an existing target.
    fs::rename(hxpath::FromUtf8(m_temp), hxpath::FromUtf8(m_target), ec);
    if (ec) {
        *error = "cannot be replaced: " + ec.message();
        Abandon();
        return false;
    }
    m_temp.clear();
    return true;
}

void CliOutputFile::Abandon()
{
    // Closed before the removal, since Windows does not delete a file that is open this way.
    if (m_file && !m_stdout) std::fclose(m_file);
    m_file = nullptr;
    m_stdout = false;
    if (!m_temp.empty()) {
        // Takes the error without throwing, as this also runs in the destructor.
        std::error_code ec;
        fs::remove(hxpath::FromUtf8(m_temp), ec);
        m_temp.clear();
    }
}
