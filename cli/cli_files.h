// Files the command line reads and writes by a path the user gave.
//
// Inputs are opened only when they are regular files (a FIFO or a device such as /dev/zero
// would block the open or never end). An output never replaces what is not a regular file:
//   - "-" is standard output;
//   - a symbolic link is followed, and its target is what gets written;
//   - a device, FIFO or socket is written through, in place;
//   - a regular file or a new name is written beside itself first and renamed into place on
//     Commit, so a failed or interrupted write leaves an earlier file as it was and no
//     temporary file behind. A new file follows the umask; a replaced one keeps its mode.
#pragma once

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
    std::FILE* File() const { return m_file; }
    // Closes the file and, for a replaced or new regular file, renames it into place. False with
    // the reason when any of that failed (the temporary file is removed then).
    bool Commit(std::string* error);
    // Closes the file and removes the temporary one (a written-through output keeps what it got).
    void Abandon();

private:
    std::FILE* m_file = nullptr;
    bool m_stdout = false;
    std::string m_target;  // the path written in the end (links followed)
    std::string m_temp;    // empty when written through
};
