// std::filesystem paths from and to the UTF-8 and wide texts the helpers take.
#pragma once

#include "base_string.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace hxpath {

// Texts from files and users may hold bytes that are not UTF-8. Windows paths are wide, and
// the library's own conversion throws on such bytes; ours puts U+FFFD in their place.
inline std::filesystem::path FromUtf8(std::string_view text)
{
#if defined(_WIN32)
    return std::filesystem::path(Utf8ToWide(std::string(text)));
#else
    std::u8string u8(text.size(), u8'\0');
    for (size_t i = 0; i < text.size(); ++i) u8[i] = static_cast<char8_t>(text[i]);
    return std::filesystem::path(u8);
#endif
}

inline std::filesystem::path FromWide(const wchar_t* text) { return FromUtf8(WideToUtf8(text ? text : L"")); }

inline std::string ToUtf8(const std::filesystem::path& p)
{
#if defined(_WIN32)
    return WideToUtf8(p.native());
#else
    std::u8string u8 = p.u8string();
    return std::string(u8.begin(), u8.end());
#endif
}

#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
inline constexpr char kSeparator = '/';
inline bool IsSeparator(char c) { return c == '/'; }
#endif

}  // namespace hxpath
