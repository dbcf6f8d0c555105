#include "regular_file.h"

#include <QFileInfo>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
std::string NotRegular(const QString& path) { return "not a regular file: " + path.toStdString(); }
}  // namespace

#ifndef _WIN32

bool OpenRegularFileForReading(const QString& path, QFile& file, std::string* error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        *error = "cannot read " + path.toStdString() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = NotRegular(path);
        return false;
    }
    // Non-blocking, and checked again on the descriptor: the name may have been swapped for a
    // FIFO since the check above.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path.toStdString() + ": " + std::strerror(errno);
        return false;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = NotRegular(path);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = "cannot read " + path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

#else

// Windows has no FIFOs among files; named pipes and devices live outside the file namespace
// that QFileInfo reports as files.
bool OpenRegularFileForReading(const QString& path, QFile& file, std::string* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QFileInfo::exists(path) ? NotRegular(path) : "cannot read " + path.toStdString();
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}

#endif
