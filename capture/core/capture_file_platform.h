// The few file-system questions of capture files that differ between platforms
// (capture_file_platform_posix.cpp, capture_file_platform_win.cpp). Paths are UTF-8.
#pragma once

#include <cstdio>
#include <string>

enum class CaptureOpenStatus { Opened, Missing, NotRegular, Failed };

// A regular file opened for reading ("rb"). Anything else (a folder, a FIFO, a device) is
// refused without being opened for reading, so that nothing blocks in the open: the check
// is made on a non-blocking handle of the very file that is then read.
std::FILE* OpenCaptureInput(const std::string& path, CaptureOpenStatus* status);

enum class CaptureOutputKind {
    Replace,       // a regular file or a new name: written beside it, then renamed over it
    WriteThrough,  // a device, a FIFO, a socket: written into as it is, never replaced
};
// How an output named path is written. A symlink is followed: *target becomes the path of the
// file it names (the one to replace or write), otherwise path itself.
CaptureOutputKind ClassifyCaptureOutput(const std::string& path, std::string* target);
