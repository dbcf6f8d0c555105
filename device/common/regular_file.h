// Opening a file the tool reads: only a regular file (a symbolic link to one counts) is opened,
// and the open never blocks. A FIFO would block the open until a writer comes, and a device
// such as /dev/zero never ends; both are refused without being read.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

enum class RegularFileOpen { Opened,
                             Missing,
                             NotRegular,
                             Failed };

// The file opened for reading ("rb"), or null with the status and, when error is given, the
// reason: "no such file", "not a regular file (a device, FIFO or folder)" or "cannot be
// opened: <system reason>". The check is made on the handle that is then read, so a name
// swapped for a FIFO after any earlier look is still refused.
std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, RegularFileOpen* status = nullptr,
                                     std::string* error = nullptr);
