#include "capture_file_sink.h"

#include "device/common/file_utils.h"
#include "realtime/core/raw_capture_file.h"

namespace {

class CDiskCaptureFile : public ICaptureFile {
public:
    bool Write(const uint8_t* data, size_t len) override { return m_file.Write(data, len); }
    bool Close() override
    {
        m_file.Close();
        return !m_file.HasFailed();
    }
    const std::string& Path() const override { return m_file.Path(); }

    RawCaptureFile m_file;
};

class CDiskCaptureFileSystem : public ICaptureFileSystem {
public:
    bool CreateFolder(const std::string& folder) override { return RecursiveCreateDirectoryA(folder.c_str()) != 0; }

    std::unique_ptr<ICaptureFile> CreateInFolder(const std::string& folder) override
    {
        auto f = std::make_unique<CDiskCaptureFile>();
        if (!f->m_file.Create(folder)) return nullptr;
        return f;
    }
};

}  // namespace

ICaptureFileSystem& DiskCaptureFileSystem()
{
    static CDiskCaptureFileSystem fs;
    return fs;
}
