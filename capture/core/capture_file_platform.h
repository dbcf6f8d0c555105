// The few file-system questions of capture files that differ between platforms
// (capture_file_platform_posix.cpp, capture_file_platform_win.cpp). Paths are UTF-8.
#pragma once

#include <cstdio>
#include <string>

enum class CaptureOpenStatus { Opened,
                               Missing,
                               NotRegular,
                               Failed };

// A regular file opened for reading ("rb"). Anything else (a folder, a FIFO, a device) is
// refused without being opened for reading, so that nothing blocks in the open: the check
// is made on a non-blocking handle of the very file that is then read.
std::FILE* OpenCaptureInput(const std::string& path, CaptureOpenStatus* status);
