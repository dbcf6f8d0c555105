#include "app_settings.h"

#include "device/common/base_string.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "resources/ui_language.h"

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
        // would be lost with the rewrite. The copy is made once: the rewritten file parses.
        std::error_code ec;
        const std::filesystem::path file = hxpath::FromWide(path.c_str());
        std::filesystem::path copy = file;
        copy += ".bad";
        std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (!tree.Save(path.c_str())) return SettingsSaveResult::Failed;
    g_lastLoad = XMLLoadResult::Ok;
    return SettingsSaveResult::Saved;
}
