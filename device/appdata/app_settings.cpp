#include "app_settings.h"

#include "device/common/base_string.h"
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/regular_file.h"
#include "resources/ui_language.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

bool EqualsNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

// First n characters of UTF-8 text, never splitting a character.
std::string FirstCharacters(const char* text, size_t n)
{
    size_t i = 0;
    size_t count = 0;
    size_t len = std::strlen(text);
    while (i < len && count < n) {
        ++i;
        while (i < len && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++count;
    }
    return std::string(text, i);
}

std::FILE* OpenPath(const std::filesystem::path& path, const char* mode)
{
#if defined(_WIN32)
    return _wfopen(path.c_str(), std::wstring(mode, mode + std::strlen(mode)).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// What the last LoadAppSettings found; a malformed file is kept aside before it is replaced.
XMLLoadResult g_lastLoad = XMLLoadResult::Missing;

}  // namespace

XMLParser& GetAppSettings()
{
    static XMLParser tree;
    return tree;
}

XMLNode GetAppConfigNode()
{
    return GetAppSettings().GetDocument().GetOrCreateChild("AppConfig");
}

std::wstring GetAppSettingsPath()
{
    CBaseStringW folder;
    GetProgramPathW(0, folder);
    CBaseStringW path;
    CombinePathNameW(path, folder.GetString(), L"appConfig.xml");
    return path.str();
}

std::string LocaleNameForLanguage(const char* language)
{
    if (!language || !*language) return {};
    if (EqualsNoCase(language, "ENG")) return "en-US";
    if (EqualsNoCase(language, "CHS")) return "zh-cn";
    if (EqualsNoCase(language, "CHT")) return "zh-tw";
    return FirstCharacters(language, 30);
}

std::string ApplyLanguageSetting(const XMLNode& appConfig)
{
    std::string locale = LocaleNameForLanguage(appConfig.GetAttribute("Language"));
    if (!locale.empty()) SetProcessPreferredUILanguages({locale});
    return locale;
}

std::filesystem::path KeepBadSettingsCopy(const std::filesystem::path& file, int* number, std::string* error)
{
    namespace fs = std::filesystem;
    std::FILE* in = OpenRegularFileForReading(file);
    if (!in) {
        if (error) *error = "cannot read " + hxpath::ToUtf8(file) + " to keep a copy";
        return {};
    }
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(file, sizeError);
    fs::path copy;
    std::FILE* out = nullptr;
    // The first free name: every earlier copy is kept. "x" never opens an existing file.
    for (int n = 0; n < kMaxBadSettingsCopies && !out; ++n) {
        copy = file;
        copy += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        std::error_code ec;
        if (fs::exists(fs::symlink_status(copy, ec))) continue;
        out = OpenPath(copy, "wbx");
        if (number) *number = n;
    }
    if (!out) {
        std::fclose(in);
        if (error) *error = "no free name to keep a copy of " + hxpath::ToUtf8(file);
        return {};
    }
    char buffer[65536];
    std::uintmax_t copied = 0;
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n == 0) break;
        if (std::fwrite(buffer, 1, n, out) != n) {
            ok = false;
            break;
        }
        copied += n;
    }
    ok = ok && !std::ferror(in) && std::fflush(out) == 0;
    ok = std::fclose(out) == 0 && ok;
    std::fclose(in);
    // A copy that is shorter than the file (a full disk) is no copy.
    std::error_code ec;
    if (!ok || sizeError || copied != size || fs::file_size(copy, ec) != size || ec) {
        fs::remove(copy, ec);
        if (error) *error = "cannot keep a whole copy of " + hxpath::ToUtf8(file) + " as " + hxpath::ToUtf8(copy);
        return {};
    }
    return copy;
}

XMLLoadResult LoadAppSettings()
{
    XMLParser& tree = GetAppSettings();
    std::wstring path = GetAppSettingsPath();
    XMLLoadResult result = tree.Load(path.c_str());
    g_lastLoad = result;
    XMLNode appConfig = GetAppConfigNode();  // a first run ends with a new file
    ApplyLanguageSetting(appConfig);
    return result;
}

SettingsSaveResult SaveAppSettingsIfModified()
{
    XMLParser& tree = GetAppSettings();
    if (tree.Modified == 0) return SettingsSaveResult::NotModified;
    std::wstring path = GetAppSettingsPath();
    if (g_lastLoad == XMLLoadResult::Malformed || g_lastLoad == XMLLoadResult::TooLarge) {
        // The tree holds only what the parser kept before the error; the rest of the file
        // would be lost with the rewrite. Without a whole copy the file stays as it is.
        std::string error;
        if (KeepBadSettingsCopy(hxpath::FromWide(path.c_str()), nullptr, &error).empty()) {
            DbgOutputA(2, "Settings not saved: %s\r\n", error.c_str());
            return SettingsSaveResult::Failed;
        }
    }
    // The tool's own file: a link or FIFO put in its place is not written through.
    if (!tree.Save(path.c_str(), FileNaming::ByTool)) {
        DbgOutputA(2, "Settings not saved: %s\r\n", tree.GetLastError().c_str());
        return SettingsSaveResult::Failed;
    }
    g_lastLoad = XMLLoadResult::Ok;
    return SettingsSaveResult::Saved;
}
