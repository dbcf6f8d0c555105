#include "log_file.h"

#include "device/common/base_string.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "platform_file.h"

void LogFileCallback(void* context, const char* data, int len)
{
    FILE* f = static_cast<FILE*>(context);
    if (!f || !data || len <= 0) return;
    size_t left = static_cast<size_t>(len);
    while (left > 0) {
        size_t n = std::fwrite(data, 1, left, f);
        if (n == 0 || std::ferror(f)) return;
        data += n;
        left -= n;
    }
    // A bench tool's log is read while it runs and after a crash: hand each line to the OS.
    std::fflush(f);
}

bool CLogFile::Open()
{
    Close();
    CBaseStringW program;
    GetProgramPathW(0, program);
    CBaseStringW folder;
    CombinePathNameW(folder, program.GetString(), L"Log");
    RecursiveCreateDirectoryW(folder.GetString());
    CBaseStringW name;
    GetFileNameByDateW(name, L".log", L"Halvex8K_TOOL_", L"", 0, 1, 0);
    CBaseStringW path;
    CombinePathNameW(path, folder.GetString(), name.GetString());
    m_path = WideToUtf8(path.str());

    m_file = OpenFileDenyWriters(hxpath::FromWide(path.GetString()));
    DbgOutputAddCallback(LogFileCallback, m_file);
    m_registered = true;
    DbgOutputSetTag(nullptr, 0);
    DbgOutputSetTimeType(1);
    DbgOutputSetIncludePIDTID(0);
    // A fall-back from an unwritable program folder is told once the log can hold it.
    std::string notice = GetProgramPathNotice();
    if (!notice.empty()) DbgOutputA(2, "%s", notice.c_str());
    return m_file != nullptr;
}

void CLogFile::Close()
{
    // The callback goes first: once removed, no thread can be writing to the stream.
    if (m_registered) {
        DbgOutputDelCallback(LogFileCallback);
        m_registered = false;
    }
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
