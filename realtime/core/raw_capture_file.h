// The raw copy of the report stream: "RadarData_<date-time>.dat" in a folder, the module's
// bytes exactly as fetched.
//
//   RawCaptureFile file;
//   if (file.Create(folder)) ...            // creates the folder and its parents
//   file.Write(block, size);                // every block, as it arrives
//   file.Close();                           // once the reader ends
//
// A name is never reused: the file is opened exclusively, and when a name already exists
// (another process, a clock turned back) a fresh, later name is made. When a write first
// fails one line goes to the log and the remaining writes are dropped; the stream goes on.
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
    // Writes all of data, repeating short writes. False once the file has failed (or none is open).
    bool Write(const void* data, size_t len);
    void Close();
    // Takes an already open file (a device, a pipe) as the capture file; it is closed by Close.
    void Adopt(std::FILE* file, std::string path);

    bool IsOpen() const { return m_file != nullptr; }
    bool HasFailed() const { return m_failed; }
    const std::string& Path() const { return m_path; }  // UTF-8, empty before Create
    uint64_t BytesWritten() const { return m_written; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_written = 0;
    bool m_failed = false;
};
