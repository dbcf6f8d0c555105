#include "unzipper.h"

#include "path_utf8.h"
#include "safe_file_writer.h"

#include <zip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ArchiveCloser {
    // The archive is only read, so it is discarded rather than closed with zip_close, which is the
    // call that writes changes back.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct Entry {
    zip_uint64_t index = 0;
    std::vector<std::string> parts;  // checked components
    bool isFolder = false;
};

// Splits an entry name into safe components, or fails.
bool SafeParts(const std::string& name, std::vector<std::string>& parts, bool& isFolder)
{
    parts.clear();
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;  // a separator on Windows
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter "C:..."
    isFolder = name.back() == '/';
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        // Windows reads "C:x" inside a path as a drive (joining it drops the folder before it)
        // and "a:b" as a stream, and strips trailing dots and blanks, so "..." or ".. " would
        // climb like "..". Such names are refused everywhere: the archive must unpack the same
        // on every system.
        if (part.find(':') != std::string::npos) return false;
        if (part != "." && !part.empty() && part.find_first_not_of(". ") == std::string::npos) return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return !parts.empty() || isFolder;
}

bool IsSymlinkEntry(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attributes) != 0) return false;
    // The upper 16 bits hold a file mode only when the entry was made on Unix. Mode 0120777 masked
    // with 0170000 gives 0120000, a link; a plain file, 0100644, gives 0100000.
    if (opsys != ZIP_OPSYS_UNIX) return false;
    return ((attributes >> 16) & 0170000u) == 0120000u;
}

// True when no existing component below root (up to and including the target) is a link.
bool NoLinkOnTheWay(const fs::path& root, const std::vector<std::string>& parts)
{
    // The walk starts below root, so root itself may be a link.
    fs::path p = root;
    for (const std::string& part : parts) {
        p /= hxpath::FromUtf8(part);
        std::error_code ec;
        // symlink_status describes the link itself; status would follow it and hide it.
        fs::file_status st = fs::symlink_status(p, ec);
        if (ec || !fs::exists(st)) return true;  // nothing further exists
        if (fs::is_symlink(st)) return false;
    }
    return true;
}

// Joins the first count parts only: for "a/b.txt", 2 gives the target and 1 gives its parent
// folder.
fs::path JoinParts(const fs::path& root, const std::vector<std::string>& parts, size_t count)
{
    fs::path p = root;
    for (size_t i = 0; i < count; ++i) p /= hxpath::FromUtf8(parts[i]);
    return p;
}

}  // namespace

bool CUnzipper::Unzip(const char* archive, const char* folder, bool overwrite, uint64_t maxEntryBytes)
{
    m_error.clear();
    m_writeFailed = false;
    if (!archive || !*archive || !folder || !*folder) {
        m_error = "no archive or destination given";
        return false;
    }
    int err = 0;
    std::unique_ptr<zip_t, ArchiveCloser> z(zip_open(archive, ZIP_RDONLY | ZIP_CHECKCONS, &err));
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        m_error = std::string("cannot open archive: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(z.get(), 0);
    if (count < 0) {
        m_error = "cannot read the archive's entries";
        return false;
    }
    fs::path root = hxpath::FromUtf8(folder);

    // Check every entry before anything is written.
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(z.get(), index, 0);
        Entry e;
        e.index = index;
        if (!name || !SafeParts(name, e.parts, e.isFolder)) {
            m_error = std::string("entry leaves the destination: ") + (name ? name : "(unnamed)");
            return false;
        }
        if (IsSymlinkEntry(z.get(), index)) {
            m_error = std::string("symbolic link entry refused: ") + name;
            return false;
        }
        if (!NoLinkOnTheWay(root, e.parts)) {
            m_error = std::string("entry would pass through a symbolic link: ") + name;
            return false;
        }
        entries.push_back(std::move(e));
    }

    std::error_code ec;
    fs::create_directories(root, ec);
    if (!fs::is_directory(root, ec)) {
        m_error = "cannot create the destination folder";
        return false;
    }
    std::vector<char> chunk(65536);
    for (const Entry& e : entries) {
        fs::path target = JoinParts(root, e.parts, e.parts.size());
        if (e.isFolder) {
            fs::create_directories(target, ec);
            if (!fs::is_directory(target, ec)) {
                m_error = "cannot create folder " + hxpath::ToUtf8(target);
                return false;
            }
            continue;
        }
        fs::path parent = JoinParts(root, e.parts, e.parts.size() - 1);
        fs::create_directories(parent, ec);
        if (!fs::is_directory(parent, ec)) {
            m_error = "cannot create folder " + hxpath::ToUtf8(parent);
            return false;
        }
        if (fs::exists(fs::symlink_status(target, ec))) {
            if (!overwrite) continue;
            if (fs::is_directory(fs::symlink_status(target, ec))) {
                m_error = "a folder is in the way of " + hxpath::ToUtf8(target);
                return false;
            }
        }
        std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(z.get(), e.index, 0));
        if (!in) {
            m_error = "cannot read entry " + hxpath::ToUtf8(target);
            return false;
        }
        // A link or FIFO planted at an entry's name is refused, not followed or written through.
        CSafeFileWriter out;
        bool ok = out.Open(target, nullptr, FileNaming::ByTool);
        bool readFailed = false;
        uint64_t written = 0;
        while (ok) {
            const zip_int64_t got = zip_fread(in.get(), chunk.data(), chunk.size());
            if (got < 0) ok = !(readFailed = true);  // includes a CRC mismatch at the end
            if (got <= 0) break;
            written += static_cast<uint64_t>(got);
            if (maxEntryBytes && written > maxEntryBytes) {
                out.Abandon();
                m_error = "the entry " + hxpath::ToUtf8(target) + " unpacks to more than " +
                          std::to_string(maxEntryBytes) + " bytes";
                return false;
            }
            ok = out.Write(chunk.data(), static_cast<size_t>(got));
        }
        if (!ok || !out.Commit()) {
            out.Abandon();
            m_writeFailed = !readFailed;
            m_error = "cannot extract " + hxpath::ToUtf8(target);
            return false;
        }
    }
    return true;
}
