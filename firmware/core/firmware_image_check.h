// Whether a file can plausibly be a firmware image, judged before anything is sent to the
// module: an empty file, text (a parameter file, a JSON index, notes) or a file larger than any
// image is refused, so a wrong pick in a file list never reaches the boot loader. Images are
// binary and carry no common header, so this only rules out what plainly is not one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Largest image accepted for flashing: well above any real partition (the module's are
// 256 KiB), small enough to read into memory at once.
constexpr uint64_t kFirmwareImageMaxBytes = 8u * 1024u * 1024u;

enum class FirmwareImageVerdict {
    Plausible,
    Unreadable,  // missing, not a regular file, or a read error
    Empty,
    TooLarge,
    Text,  // XML, JSON or other text
};

struct FirmwareImageCheck {
    FirmwareImageVerdict verdict = FirmwareImageVerdict::Unreadable;
    uint64_t size = 0;
    std::string reason;  // English, for the log and the command line; empty when plausible
};

// Judges the first bytes of an image (sample) and its whole size.
FirmwareImageCheck CheckFirmwareImageBytes(const uint8_t* sample, size_t sampleSize, uint64_t size);
// Opens path (UTF-8) only when it is a regular file, without blocking, and judges it.
FirmwareImageCheck CheckFirmwareImageFile(const std::string& path);
