// Files the command line reads and writes by a path the user gave: the shared reader and
// writer (device/common/regular_file.h, device/common/safe_file_writer.h), with "-" for
// standard output.
#pragma once

#include "device/common/safe_file_writer.h"

#include <cstdio>
#include <string>

// True when path (UTF-8) names a regular file that can be opened for reading; otherwise false
// with the reason ("no such file", "not a regular file (a device, FIFO or folder)", ...).
bool CliInputIsRegularFile(const std::string& path, std::string* error);

class CliOutputFile {
public:
    CliOutputFile() = default;
    ~CliOutputFile();  // Abandon() unless committed
    CliOutputFile(const CliOutputFile&) = delete;
    CliOutputFile& operator=(const CliOutputFile&) = delete;

    // False with the reason when the output cannot be opened.
    bool Open(const std::string& path, std::string* error);
    std::FILE* File() const { return m_stdout ? stdout : m_writer.File(); }
    // Puts the content in place (CSafeFileWriter::Commit). False with the reason when that
    // failed (the temporary file is removed then).
    bool Commit(std::string* error);
    // Drops what was written (a written-through output keeps what it got).
    void Abandon();

private:
    CSafeFileWriter m_writer;
    bool m_stdout = false;
};
