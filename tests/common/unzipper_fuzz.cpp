// Arbitrary bytes as a zip archive: no crash, no UB, and nothing is ever written outside the
// destination folder, whatever the archive claims.
#include "device/common/unzipper.h"

#include <zip.h>

#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Never destroyed, so the exit handler that removes it can still use it.
const fs::path& Sandbox()
{
    static const fs::path* dir = [] {
        // A folder of this run's own: two runs at once must not clear each other's box.
        std::string pattern = (fs::temp_directory_path() / "hx_unzip_fuzz_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* p = new fs::path(pattern);
        fs::create_directories(*p / "box");
        return p;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(*dir, ec);
        });
        return true;
    }();
    (void)cleanup;
    return *dir;
}

std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries, bool symlinkLast)
{
    fs::path path = Sandbox() / "seed.zip";
    int err = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return {};
    zip_int64_t idx = -1;
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            idx = zip_dir_add(z, name.c_str(), 0);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
        if (idx >= 0 && content.size() < 16) zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    if (symlinkLast && idx >= 0)
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return bytes;
}

}  // namespace

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    seeds->push_back(MakeArchive({{"APP1.bin", "image"}, {"docs/", ""}, {"docs/a.txt", std::string(300, 'a')}}, false));
    seeds->push_back(MakeArchive({{"ok.txt", "x"}, {"../up.txt", "y"}}, false));
    seeds->push_back(MakeArchive({{"a/b/c.bin", "deep"}, {"link", "/etc"}}, true));
    seeds->push_back(MakeArchive({{"aa.txt", "0123456789"}, {"ab.txt", "abcdefghij"}}, false));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path& root = Sandbox();
    const fs::path box = root / "box";
    const fs::path archive = box / "input.zip";
    const fs::path dest = box / "out";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CUnzipper unzipper;
    unzipper.Unzip(archive.string().c_str(), dest.string().c_str(), (size & 1) != 0);
    // Only the archive and the destination may exist in the box, and nothing beside the box.
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path() != box) std::abort();
    }
    for (fs::directory_iterator it(box, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path() != archive && it->path() != dest) std::abort();
    }
    if (fs::exists(dest, ec)) {
        // The non-throwing increment: an entry that vanishes or cannot be read ends the walk.
        for (fs::recursive_directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_symlink(ec)) std::abort();
        }
    }
    fs::remove_all(dest, ec);
    return 0;
}
