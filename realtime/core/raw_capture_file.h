// The raw copy of the report stream: "RadarData_<date-time>.dat" in a folder, the module's
// bytes exactly as fetched.
//
//   RawCaptureFile file;
//   if (file.Create(folder)) ...            // creates the folder and its parents
//   file.Write(block, size);                // every block, as it arrives
//   file.FlushIfDue();                      // between blocks (a fetch that timed out)
//   file.Close();                           // once the reader ends
//
// A name is never reused: the file is opened exclusively, and when a name already exists
// (another process, a clock turned back) a fresh, later name is made. When a write first
// fails one line goes to the log and the remaining writes are dropped; the stream goes on.
//
// Little stays unwritten, so a killed process loses about a second of stream at most: Write
// hands the buffered bytes to the system once the oldest of them has waited the flush
// interval (1000 ms) or the flush size (16 KiB) is reached; FlushIfDue does the same when no
// block comes. A failed flush (a full disk) fails the file as a failed write does, so
// HasFailed() tells within about a second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class RawCaptureFile {
public:
    RawCaptureFile() = default;
    ~RawCaptureFile() { Close(); }
    RawCaptureFile(const RawCaptureFile&) = delete;
    RawCaptureFile& operator=(const RawCaptureFile&) = delete;

    // Creates folder (UTF-8, with missing parents) and a new file in it named
    // prefix + date-time + extension. False when the folder or the file cannot be made
    // (a line is logged).
    bool Create(const std::string& folder, const wchar_t* prefix = L"RadarData_", const wchar_t* extension = L".dat");
    // Writes all of data, repeating short writes, and flushes when due. False once the file
    // has failed (or none is open).
    bool Write(const void* data, size_t len);
    // Hands every buffered byte to the system now. False once the file has failed.
    bool Flush();
    // Flushes when the oldest buffered byte has waited the flush interval. False once failed.
    bool FlushIfDue();
    // Milliseconds clock of the flush interval (MS_GetTime unless a test sets another).
    void SetClock(uint64_t (*clock)()) { m_clock = clock; }
    void Close();
    // Takes an already open file (a device, a pipe) as the capture file; it is closed by Close.
    void Adopt(std::FILE* file, std::string path);

    bool IsOpen() const { return m_file != nullptr; }
    bool HasFailed() const { return m_failed; }
    const std::string& Path() const { return m_path; }  // UTF-8, empty before Create
    uint64_t BytesWritten() const { return m_written; }
    // Bytes written since the last flush (still in this process's buffer).
    size_t BytesUnflushed() const { return m_unflushed; }

    static constexpr uint32_t kDefaultFlushMs = 1000;
    static constexpr size_t kDefaultFlushBytes = 16 * 1024;

private:
    void Fail(const char* when);

    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_written = 0;
    bool m_failed = false;
    size_t m_unflushed = 0;
    uint64_t m_oldestUnflushedMs = 0;  // clock time of the first byte after the last flush
    uint32_t m_flushMs = kDefaultFlushMs;
    size_t m_flushBytes = kDefaultFlushBytes;
    uint64_t (*m_clock)() = nullptr;
};
