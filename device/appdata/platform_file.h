// The few file operations whose safe form differs per platform.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// Replaces target with data so that a crash or a full disk mid-write leaves the previous file
// intact: writes a temporary file beside it, flushes it to disk, then renames it into place.
// A target that is read-only (no write permission bit, or not writable by this process) is
// not replaced. Returns true when the new content is in place; on failure target is untouched
// and error says why.
bool ReplaceFileContent(const std::filesystem::path& target, const void* data, size_t size,
                        std::string* error = nullptr);

// Opens path for writing from the start ("wb": created or truncated) while denying other
// writers. Windows: share mode deny-write. POSIX: an exclusive advisory lock (flock), taken
// before truncation, so a second instance that honours it neither truncates nor writes this
// file; readers are never blocked. Null when the file cannot be opened or is locked.
FILE* OpenFileDenyWriters(const std::filesystem::path& path);
