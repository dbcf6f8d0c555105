#include "regular_file.h"

#include "device/common/regular_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

bool OpenRegularFileForReading(const QString& path, QFile& file, std::string* error)
{
    RegularFileOpen status = RegularFileOpen::Failed;
    std::string why;
    std::FILE* f = OpenRegularFileForReading(std::filesystem::path(path.toStdU16String()), &status, &why);
    if (!f) {
        if (status == RegularFileOpen::NotRegular) *error = "not a regular file: " + path.toStdString();
        else *error = "cannot read " + path.toStdString() + ": " + (status == RegularFileOpen::Missing ? std::strerror(ENOENT) : why);
        return false;
    }
    if (!file.open(f, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fclose(f);
        *error = "cannot read " + path.toStdString() + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}
