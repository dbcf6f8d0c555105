// Writing a file the tool produces (settings, parameter files, CSV exports, downloads) so that
// a crash or a full disk never leaves a half-written file in place of a good one, and so that
// a name that is not a plain file keeps being what it was:
// - a regular file or a new name: written to a temporary file beside it, flushed, then renamed
//   over it. A replaced file keeps its permission bits (and owner where allowed); a new file
//   gets the umask's. A read-only regular file is not replaced.
// - a symbolic link: followed; the link stays and what it points to is written as above.
// - a device, FIFO or other non-regular file: opened and written through, never replaced
//   (writing to /dev/null must not make a regular file of it). A FIFO without a reader is an
//   error at once rather than a wait.
// A name the tool chose itself in a folder of its own (a download, an extracted file, a log)
// is opened with FileNaming::ByTool: a symbolic link, device or FIFO found there was planted,
// so it is refused rather than followed or written through.
// Files are read through device/common/regular_file.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

enum class FileNaming {
    ByUser,  // a path the user gave: links followed, devices and FIFOs written through
    ByTool,  // a name the tool chose in its own folder: only a regular file or a new name
};

class CSafeFileWriter {
public:
    CSafeFileWriter() = default;
    ~CSafeFileWriter();  // an open writer that was not committed is abandoned
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    // Opens target for writing from the start. False with the reason in error.
    bool Open(const std::filesystem::path& target, std::string* error = nullptr,
              FileNaming naming = FileNaming::ByUser);
    // The stream to write to (null unless open). Write with stdio; Commit checks the errors.
    FILE* File() const { return m_file; }
    // Writes bytes to the stream; false on a short write (the reason comes with Commit).
    bool Write(const void* data, size_t size);
    // Flushes and puts the content in place (renames the temporary file, or closes the
    // written-through file). False with the reason when any write, the flush or the rename
    // failed; the previous content of a regular target is then untouched.
    bool Commit(std::string* error = nullptr);
    // Drops what was written: the temporary file is removed, the target untouched.
    void Abandon();

    // True when the target is written through (not a regular file); meaningful once open.
    bool WritesThrough() const { return m_through; }
    // The file that ends up holding the content (a symbolic link's destination).
    const std::filesystem::path& Destination() const { return m_destination; }

private:
    FILE* m_file = nullptr;
    bool m_through = false;
    bool m_writeFailed = false;
    int m_writeErrno = 0;
    std::filesystem::path m_destination;
    std::filesystem::path m_temp;
#if !defined(_WIN32)
    bool m_keepMode = false;
    unsigned m_mode = 0;
    long m_uid = -1;
    long m_gid = -1;
#endif
};

// The whole content at once through CSafeFileWriter.
bool ReplaceFileContent(const std::filesystem::path& target, const void* data, size_t size,
                        std::string* error = nullptr, FileNaming naming = FileNaming::ByUser);
