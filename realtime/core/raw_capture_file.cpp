#include "raw_capture_file.h"

#include "device/common/base_string.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/time_utils.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

std::FILE* OpenExclusive(const std::filesystem::path& path)
{
#if defined(_WIN32)
    // The x mode makes the open fail with EEXIST when the file exists, which is what lets Create
    // try another name instead of truncating an earlier capture.
    return _wfopen(path.c_str(), L"wbx");
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

}  // namespace

bool RawCaptureFile::Create(const std::string& folder, const wchar_t* prefix, const wchar_t* extension)
{
    Close();
    // Reset after Close, since closing the previous file can itself set m_failed.
    m_failed = false;
    m_written = 0;
    m_unflushed = 0;
    m_path.clear();
    if (!RecursiveCreateDirectoryA(folder.c_str())) {
        DbgOutputA(2, "Cannot create the folder %s.\r\n", folder.c_str());
        return false;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        CBaseStringW name;
        GetFileNameByDateW(name, extension, prefix, L"", 0, 1, 0);
        const std::filesystem::path path = hxpath::FromUtf8(folder) / hxpath::FromWide(name.GetString());
        m_file = OpenExclusive(path);
        if (m_file) {
            m_path = hxpath::ToUtf8(path);
            return true;
        }
        // Another name helps only against a collision; other errors end the attempts at once.
        if (errno != EEXIST) {
            DbgOutputA(2, "Cannot create %s: %s.\r\n", hxpath::ToUtf8(path).c_str(), std::strerror(errno));
            return false;
        }
    }
    DbgOutputA(2, "Cannot make a new capture file name in %s.\r\n", folder.c_str());
    return false;
}

void RawCaptureFile::Fail(const char* when)
{
    m_failed = true;
    DbgOutputA(2, "Writing %s failed %s %llu bytes: %s.\r\n", m_path.c_str(), when,
               static_cast<unsigned long long>(m_written), std::strerror(errno));
}

bool RawCaptureFile::Write(const void* data, size_t len)
{
    if (!m_file || m_failed) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Stamped only when the buffer was empty, so later writes do not postpone the flush of bytes
    // already waiting.
    if (len && m_unflushed == 0) m_oldestUnflushedMs = m_clock ? m_clock() : MS_GetTime();
    size_t done = 0;
    while (done < len) {
        const size_t n = std::fwrite(bytes + done, 1, len - done, m_file);
        if (n == 0) {
            Fail("after");
            return false;
        }
        done += n;
        m_written += n;
        m_unflushed += n;
    }
    if (m_unflushed >= m_flushBytes) return Flush();
    return FlushIfDue();
}

bool RawCaptureFile::Flush()
{
    if (!m_file || m_failed) return false;
    if (m_unflushed == 0) return true;
    if (std::fflush(m_file) != 0) {
        Fail("when flushing");
        return false;
    }
    m_unflushed = 0;
    return true;
}

bool RawCaptureFile::FlushIfDue()
{
    if (!m_file || m_failed) return false;
    if (m_unflushed == 0) return true;
    const uint64_t now = m_clock ? m_clock() : MS_GetTime();
    // Unsigned difference: a clock that steps back below the stamp wraps to a huge age and flushes
    // at once.
    if (now - m_oldestUnflushedMs < m_flushMs) return true;
    return Flush();
}

void RawCaptureFile::Adopt(std::FILE* file, std::string path)
{
    Close();
    m_file = file;
    // Replaced after Close, whose failure line still names the old path.
    m_path = std::move(path);
    m_written = 0;
    m_unflushed = 0;
    m_failed = false;
}

void RawCaptureFile::Close()
{
    if (!m_file) return;
    // fclose writes out what is still buffered, so a full disk may show up first here. An earlier
    // failure has had its log line and is not reported twice.
    if (std::fclose(m_file) != 0 && !m_failed) {
        m_failed = true;
        DbgOutputA(2, "Writing %s failed when it was closed: %s.\r\n", m_path.c_str(), std::strerror(errno));
    }
    m_file = nullptr;
    m_unflushed = 0;
}
