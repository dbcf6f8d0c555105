// The log file's open, whose safe form differs per platform. Files replaced as a whole go
// through device/common/safe_file_writer.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// Opens path for writing from the start ("wb": created or truncated) while denying other
// writers. Windows: share mode deny-write. POSIX: an exclusive advisory lock (flock), taken
// before truncation, so a second instance that honours it neither truncates nor writes this
// file; readers are never blocked. Null when the file cannot be opened or is locked, and on
// POSIX also when path is a symbolic link or not a regular file.
FILE* OpenFileDenyWriters(const std::filesystem::path& path);
