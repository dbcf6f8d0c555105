// The run's diagnostic log: Log/Halvex8K_TOOL_<date and time>.log in the program folder,
// receiving every DbgOutputA line. The main window opens it at start-up and closes it at
// destruction.
#pragma once

#include <cstdio>
#include <string>

// DbgOutput callback: context is the FILE*; writes the line whole (no line end, no flush).
// A null stream drops the line.
void LogFileCallback(void* context, const char* data, int len);

class CLogFile {
public:
    CLogFile() = default;
    ~CLogFile() { Close(); }
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates the Log folder, opens a new date-named file denying other writers and registers
    // the callback with no tag, time stamp kind 1 and no process/thread ids. When the file
    // cannot be opened the callback is still registered and drops every line; returns false.
    bool Open();
    // Removes the callback, then closes the file.
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    // Full path of the file opened (or tried) last, UTF-8.
    const std::string& GetPath() const { return m_path; }

private:
    FILE* m_file = nullptr;
    bool m_registered = false;
    std::string m_path;
};
