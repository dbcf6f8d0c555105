#include "capture_file_sink.h"

#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "realtime/core/raw_capture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class CDiskCaptureFile : public ICaptureFile {
public:
    ~CDiskCaptureFile() override { Close(); }

    // The raw capture file makes the name (never an existing file); the file is then written
    // without the C library's buffer.
    bool Create(const std::string& folder)
    {
        RawCaptureFile named;
        if (!named.Create(folder)) return false;
        m_path = named.Path();
        // The name is reserved by now, so the handle is released and the file reopened with r+b,
        // which needs an existing file and does not truncate it.
        named.Close();
#if defined(_WIN32)
        m_file = _wfopen(hxpath::FromUtf8(m_path).c_str(), L"r+b");
#else
        m_file = std::fopen(m_path.c_str(), "r+b");
#endif
        if (!m_file) {
            DbgOutputA(2, "Cannot open %s: %s.\r\n", m_path.c_str(), std::strerror(errno));
            return false;
        }
        // setvbuf has to come before any other operation on the stream.
        std::setvbuf(m_file, nullptr, _IONBF, 0);
        return true;
    }

    size_t Write(const uint8_t* data, size_t len) override
    {
        if (!m_file || m_failed) return 0;
        size_t done = 0;
        while (done < len) {
            const size_t n = std::fwrite(data + done, 1, len - done, m_file);
            if (n == 0) {
                m_failed = true;
                DbgOutputA(2, "Writing %s failed after %llu bytes: %s.\r\n", m_path.c_str(),
                           static_cast<unsigned long long>(m_written) + done, std::strerror(errno));
                break;
            }
            done += n;
        }
        m_written += done;
        return done;
    }

    bool Close() override
    {
        // A repeated Close, such as the destructor's, gives the earlier result again.
        if (!m_file) return !m_failed;
        if (std::fclose(m_file) != 0) m_failed = true;
        // The stream is gone even when fclose fails, so the pointer must not be used again.
        m_file = nullptr;
        return !m_failed;
    }

    const std::string& Path() const override { return m_path; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_written = 0;
    bool m_failed = false;
};

class CDiskCaptureFileSystem : public ICaptureFileSystem {
public:
    bool CreateFolder(const std::string& folder) override { return RecursiveCreateDirectoryA(folder.c_str()) != 0; }

    std::unique_ptr<ICaptureFile> CreateInFolder(const std::string& folder) override
    {
        auto f = std::make_unique<CDiskCaptureFile>();
        if (!f->Create(folder)) return nullptr;
        return f;
    }
};

}  // namespace

ICaptureFileSystem& DiskCaptureFileSystem()
{
    static CDiskCaptureFileSystem fs;
    return fs;
}
