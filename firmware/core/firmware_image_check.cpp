#include "firmware_image_check.h"

#include "device/common/path_utf8.h"
#include "device/common/regular_file.h"

#include <cstdio>
#include <vector>

namespace {

// Enough to see a text's start and its character mix; images show binary bytes at once.
constexpr size_t kSampleBytes = 4096;
// Shorter all-text files are left to the module's own check: too little to tell.
constexpr size_t kShortestJudgedText = 64;

// NUL and the other control bytes fail, and one of them in the sample is enough to make it binary.
// Bytes from 0x80 up would pass, but LooksLikeText handles those itself.
bool IsTextByte(uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f' || (c >= 0x20 && c != 0x7F); }

// Printable ASCII and well-formed UTF-8 only (a sequence cut by the sample's end counts as text).
bool LooksLikeText(const uint8_t* p, size_t n)
{
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        if (c < 0x80) {
            if (!IsTextByte(c)) return false;
            ++i;
            continue;
        }
        const size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                                                : (c & 0xF8) == 0xF0   ? 4
                                                                       : 0;
        if (len == 0 || (c & 0xFE) == 0xC0) return false;
        for (size_t k = 1; k < len; ++k) {
            if (i + k >= n) return true;
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

// '<', '{' or '[' as the first character after a byte-order mark and white space.
char FirstMark(const uint8_t* p, size_t n)
{
    size_t i = (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) ? 3 : 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
    // Nothing but white space gives NUL, which matches none of the marks.
    return i < n ? static_cast<char>(p[i]) : '\0';
}

FirmwareImageCheck Refuse(FirmwareImageVerdict v, uint64_t size, std::string reason)
{
    FirmwareImageCheck c;
    c.verdict = v;
    c.size = size;
    c.reason = std::move(reason);
    return c;
}

}  // namespace

FirmwareImageCheck CheckFirmwareImageBytes(const uint8_t* sample, size_t sampleSize, uint64_t size)
{
    if (size == 0) return Refuse(FirmwareImageVerdict::Empty, 0, "the file is empty");
    if (size > kFirmwareImageMaxBytes)
        return Refuse(FirmwareImageVerdict::TooLarge, size,
                      "the file has " + std::to_string(size) + " bytes, more than any image (" +
                          std::to_string(kFirmwareImageMaxBytes) + " at most)");
    if (LooksLikeText(sample, sampleSize)) {
        const char mark = FirstMark(sample, sampleSize);
        // The marks are tested before the length, so that even a two-byte "{}" is refused.
        if (mark == '<') return Refuse(FirmwareImageVerdict::Text, size, "the file is XML text, not an image");
        if (mark == '{' || mark == '[') return Refuse(FirmwareImageVerdict::Text, size, "the file is JSON text, not an image");
        // Without a mark, 63 bytes of text still pass and 64 are refused.
        if (sampleSize >= kShortestJudgedText)
            return Refuse(FirmwareImageVerdict::Text, size, "the file is text, not an image");
    }
    FirmwareImageCheck ok;
    ok.verdict = FirmwareImageVerdict::Plausible;
    ok.size = size;
    return ok;
}

FirmwareImageCheck CheckFirmwareImageFile(const std::string& path)
{
    std::string why;
    std::FILE* f = OpenRegularFileForReading(hxpath::FromUtf8(path), nullptr, &why);
    if (!f) return Refuse(FirmwareImageVerdict::Unreadable, 0, why);
    std::vector<uint8_t> sample(kSampleBytes);
    const size_t got = std::fread(sample.data(), 1, sample.size(), f);
    const bool readError = std::ferror(f) != 0;
    // The size of the file that was opened, not of whatever the name points at by now.
    const bool sized = std::fseek(f, 0, SEEK_END) == 0;
    const long end = sized ? std::ftell(f) : -1;
    std::fclose(f);
    if (readError || end < 0) return Refuse(FirmwareImageVerdict::Unreadable, 0, "cannot be read");
    return CheckFirmwareImageBytes(sample.data(), got, static_cast<uint64_t>(end));
}
