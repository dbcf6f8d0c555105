// Paths, folders, whole-file reading, file versions, folder listings and name splitting.
#include "file_utils.h"

#include "path_utf8.h"
#include "regular_file.h"
#include "platform_paths.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#ifndef HX_PROJECT_VERSION
#define HX_PROJECT_VERSION "0.0.0"
#endif

namespace fs = std::filesystem;

namespace {

// Joins with exactly one separator between the parts: "/data/" and "/x" give "/data/x". If either
// part is empty the other comes back unchanged, with no separator added.
std::string Combine(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    // Stops at one character so that a root folder "/" is kept; the check before the push then
    // sees its separator and adds no second one.
    std::string f = folder;
    while (f.size() > 1 && hxpath::IsSeparator(f.back())) f.pop_back();
    size_t skip = 0;
    while (skip < name.size() && hxpath::IsSeparator(name[skip])) ++skip;
    if (!hxpath::IsSeparator(f.back())) f.push_back(hxpath::kSeparator);
    return f + name.substr(skip);
}

// Returns 1 if the folder exists at the end, 0 otherwise.
int CreateFolders(const fs::path& p)
{
    if (p.empty()) return 0;
    std::error_code ec;
    fs::create_directories(p, ec);
    // The result comes from this check and not from create_directories, which also returns false
    // when the folder was there already.
    return fs::is_directory(p, ec) ? 1 : 0;
}

// Changes A to Z only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    // Also keeps the unsigned subtraction in the loop from wrapping below zero.
    if (tail.size() > text.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (AsciiLower(text[text.size() - tail.size() + i]) != AsciiLower(tail[i])) return false;
    }
    return true;
}

// Empty when the program folder cannot be found; the relative and absolute forms below then hand
// back the caller's text as it is.
std::string ProgramFolderUtf8()
{
    CBaseStringA folder;
    if (!GetProgramPathA(0, folder)) return {};
    return folder.str();
}

// Start of the last path component of p.
size_t LastComponentStart(const std::string& p)
{
    // i stays one past the character tested, so the unsigned counter can run down to 0 without
    // wrapping. "/a/b.c" gives 3, a name without separators gives 0.
    for (size_t i = p.size(); i > 0; --i) {
        if (hxpath::IsSeparator(p[i - 1])) return i;
    }
    return 0;
}

}  // namespace

void CombinePathNameW(CBaseStringW& out, const wchar_t* folder, const wchar_t* name)
{
    // Goes through UTF-8 so that both forms share the joining rules of Combine. A null argument
    // counts as empty.
    std::string joined = Combine(WideToUtf8(folder ? folder : L""), WideToUtf8(name ? name : L""));
    out.Set(Utf8ToWide(joined).c_str());
}

void CombinePathNameA(CBaseStringA& out, const char* folder, const char* name)
{
    out.Set(Combine(folder ? folder : "", name ? name : "").c_str());
}

int RecursiveCreateDirectoryW(const wchar_t* path)
{
    if (!path || !*path) return 0;
    return CreateFolders(hxpath::FromWide(path));
}

int RecursiveCreateDirectoryA(const char* path)
{
    if (!path || !*path) return 0;
    return CreateFolders(hxpath::FromUtf8(path));
}

void GetFileNameByDateW(CBaseStringW& out, const wchar_t* extension, const wchar_t* prefix, const wchar_t* suffix,
                        int a, int b, int c)
{
    (void)a;
    (void)b;
    (void)c;
    using namespace std::chrono;
    // Every name gets a stamp strictly later than the previous one, so names made within the
    // same millisecond still sort in the order they were made. Local-time names can still go
    // back once a year when clocks are turned back.
    static std::mutex mutex;
    // Shared by all callers in the process and guarded by mutex.
    static int64_t lastStamp = 0;
    int64_t stamp = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    {
        // The clock was read before the lock, so a thread may arrive here with an older stamp than
        // the one just handed out. Comparing and storing under one lock still gives each caller
        // its own value: two calls at 5000 get 5000 and 5001.
        std::lock_guard<std::mutex> guard(mutex);
        if (stamp <= lastStamp) stamp = lastStamp + 1;
        lastStamp = stamp;
    }
    // std::tm has no field for milliseconds, so they are split off first: 1700000000123 becomes
    // 1700000000 seconds and 123 ms.
    std::time_t seconds = static_cast<std::time_t>(stamp / 1000);
    int ms = static_cast<int>(stamp % 1000);
    std::tm tm{};
    // A failed conversion may leave fields half set, so all are zeroed again; the name then starts
    // its stamp with "19000100_000000_".
    if (!hxplat::LocalTime(seconds, &tm)) tm = std::tm{};
    CBaseStringW stampText;
    stampText.Format(L"%04d%02d%02d_%02d%02d%02d_%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec, ms);
    std::wstring name = prefix ? prefix : L"";
    name += stampText.str();
    if (suffix) name += suffix;
    if (extension && *extension) {
        // Accepts "dat" and ".dat" alike.
        if (*extension != L'.') name += L'.';
        name += extension;
    }
    out.Set(name.c_str());
}

int64_t ReadFileDataW(const wchar_t* path, uint8_t** data)
{
    if (!data) return 0;
    *data = nullptr;
    if (!path || !*path) return 0;
    std::FILE* in = OpenRegularFileForReading(hxpath::FromWide(path));
    if (!in) return 0;
    // Read to the end rather than trusting the reported size, which may change under us.
    std::vector<uint8_t> bytes;
    bool failed = false;
    try {
        std::error_code ec;
        const uintmax_t hint = fs::file_size(hxpath::FromWide(path), ec);
        if (!ec && hint < (uintmax_t{1} << 31)) bytes.reserve(static_cast<size_t>(hint));
        char chunk[65536];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.insert(bytes.end(), chunk, chunk + got);
        failed = std::ferror(in) != 0 || bytes.empty();
        if (!failed) {
            uint8_t* copy = new uint8_t[bytes.size()];
            std::memcpy(copy, bytes.data(), bytes.size());
            *data = copy;
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    std::fclose(in);
    return failed ? 0 : static_cast<int64_t>(bytes.size());
}

// Must be delete[] to match the new[] in ReadFileDataW; null is allowed.
void ReleaseFileData(uint8_t* data) { delete[] data; }

int GetFileVersionW(const wchar_t* path, wchar_t* out, int capacity)
{
    if (!out || capacity <= 0) return 0;
    out[0] = L'\0';
    if (!path || !*path) return 0;
    std::string exe = hxplat::ExecutablePath();
    if (exe.empty()) return 0;
    // equivalent compares the files themselves, not their spelling, so a link or another path to
    // the executable matches too. A missing file sets ec and fails.
    std::error_code ec;
    // Only our own executable carries a version we know; other files have none to read here.
    if (!fs::equivalent(hxpath::FromWide(path), hxpath::FromUtf8(exe), ec) || ec) return 0;
    std::wstring version = Utf8ToWide(HX_PROJECT_VERSION);
    // A text that does not fit is refused, not cut, and out stays empty. "0.0.0" needs a capacity
    // of 6 with its terminator.
    if (version.size() + 1 > static_cast<size_t>(capacity)) return 0;
    std::copy(version.begin(), version.end(), out);
    out[version.size()] = L'\0';
    return 1;
}

// Compares whole components after normalising both sides. With the program folder /opt/app,
// /opt/app/logs/a.bin becomes logs/a.bin, while /opt/application/a.bin stays absolute although its
// text starts the same way.
void GetFileRelativePathA(CBaseStringA& out, const char* path)
{
    std::string text = path ? path : "";
    fs::path p = hxpath::FromUtf8(text);
    std::string base = ProgramFolderUtf8();
    if (text.empty() || !p.is_absolute() || base.empty()) {
        out.Set(text.c_str());
        return;
    }
    fs::path normal = p.lexically_normal();
    fs::path root = hxpath::FromUtf8(base).lexically_normal();
    // Inside the program folder when every component of the folder starts the path.
    auto it = normal.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++it) {
        if (r->empty()) continue;  // trailing separator of the root
        if (it == normal.end() || *it != *r) {
            out.Set(text.c_str());
            return;
        }
    }
    fs::path rel;
    for (; it != normal.end(); ++it) {
        if (!it->empty()) rel /= *it;
    }
    // The program folder itself has no components left over and is written as ".".
    out.Set(rel.empty() ? "." : hxpath::ToUtf8(rel).c_str());
}

void GetFileAbsolutePathA(CBaseStringA& out, const char* path)
{
    std::string text = path ? path : "";
    fs::path p = hxpath::FromUtf8(text);
    if (!text.empty() && p.is_absolute()) {
        out.Set(text.c_str());
        return;
    }
    std::string base = ProgramFolderUtf8();
    if (base.empty()) {
        out.Set(text.c_str());
        return;
    }
    // Normalising resolves "." and ".." by text alone, without asking the file system: "../x"
    // under /opt/app gives /opt/x. An empty path gives the program folder, whose trailing
    // separator is removed below.
    fs::path joined = (hxpath::FromUtf8(base) / p).lexically_normal();
    std::string result = hxpath::ToUtf8(joined);
    while (result.size() > 1 && hxpath::IsSeparator(result.back())) result.pop_back();
    out.Set(result.c_str());
}

int GetLocalFolderFileListA(const char* folder, int recursive, CPtrListCtrl& list, const char* extension, int fullPath,
                            int last)
{
    (void)recursive;
    (void)last;
    if (!folder || !*folder) return 0;
    std::string ext = extension ? extension : "";
    // The dot is added so that "bin" matches "a.bin" but not "cabin".
    if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(hxpath::FromUtf8(folder), ec);
    if (ec) return 0;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code typeEc;
        if (!it->is_regular_file(typeEc)) continue;
        std::string name = hxpath::ToUtf8(it->path().filename());
        // The name must be longer than the extension, so a file called just ".bin" is not listed.
        if (ext.empty() || (name.size() > ext.size() && EndsWithNoCase(name, ext))) names.push_back(name);
    }
    // The order in which a directory is read is unspecified. This sort compares bytes, so "B.bin"
    // comes before "a.bin".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto* entry = new CBaseStringA(fullPath ? Combine(folder, name) : name);
        list.Add(entry);
    }
    return static_cast<int>(names.size());
}

// Only for lists whose entries are CBaseStringA, as the functions here add them. Entries that were
// in the list before a listing was appended are deleted too.
void FreeFileListW(CPtrListCtrl& list)
{
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<CBaseStringA*>(list.GetAt(i));
    list.RemoveAll();
}

void SetFileExtNameA(CBaseStringA& path, const char* ext)
{
    // A reference to the caller's own string, so the edits below change path directly.
    std::string& p = path.str();
    size_t start = LastComponentStart(p);
    size_t dot = p.rfind('.');
    // A dot in a folder name lies before start and one that opens the name lies at start, so
    // neither counts. Only the last extension goes: "x.tar.gz" with "bin" becomes "x.tar.bin".
    if (dot != std::string::npos && dot > start) p.erase(dot);
    if (ext && *ext) {
        if (*ext != '.') p.push_back('.');
        p += ext;
    }
}

// With separator "," the text "a,,b" gives two pieces when skipEmpty is nonzero and three when it
// is 0.
int DevideStringByCharListA(const char* text, const char* separators, CPtrListCtrl& list, int skipEmpty)
{
    if (!text) return 0;
    const char* seps = separators ? separators : "";
    int added = 0;
    std::string piece;
    auto flush = [&]() {
        if (!piece.empty() || !skipEmpty) {
            list.Add(new CBaseStringA(piece));
            ++added;
        }
        piece.clear();
    };
    for (const char* p = text; *p; ++p) {
        if (std::strchr(seps, *p)) flush();
        else piece.push_back(*p);
    }
    // The last piece has no separator after it. An empty text with skipEmpty 0 therefore adds one
    // empty piece.
    flush();
    return added;
}

void FreeStringListA(CPtrListCtrl& list) { FreeFileListW(list); }
