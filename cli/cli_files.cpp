#include "cli_files.h"

#include "device/common/path_utf8.h"
#include "device/common/regular_file.h"

#include <cerrno>
#include <cstring>

bool CliInputIsRegularFile(const std::string& path, std::string* error)
{
    std::FILE* f = OpenRegularFileForReading(hxpath::FromUtf8(path), nullptr, error);
    if (f) std::fclose(f);
    return f != nullptr;
}

CliOutputFile::~CliOutputFile() { Abandon(); }

bool CliOutputFile::Open(const std::string& path, std::string* error)
{
    Abandon();
    m_stdout = path == "-";
    return m_stdout || m_writer.Open(hxpath::FromUtf8(path), error);
}

bool CliOutputFile::Commit(std::string* error)
{
    if (!m_stdout) return m_writer.Commit(error);
    m_stdout = false;
    if (std::fflush(stdout) == 0) return true;
    *error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return false;
}

void CliOutputFile::Abandon()
{
    m_stdout = false;
    m_writer.Abandon();
}
