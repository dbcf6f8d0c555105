/*
 * Answers the same system questions on Windows, calling the wide functions and converting to UTF-8
 * so callers see one encoding. A failed query gives an empty string or false.
 */
#if defined(_WIN32)
#include "platform_paths.h"

#include "base_string.h"

#include <string>
#include <vector>

#include <windows.h>

namespace hxplat {

std::string ExecutablePath()
{
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A truncated path fills the buffer exactly, so only a smaller count is complete. Doubling
        // from 260 ends at 33280.
        if (n < buf.size()) return WideToUtf8(std::wstring(buf.data(), n));
        if (buf.size() >= 32768) return {};
        buf.resize(buf.size() * 2);
    }
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::string EnvironmentValue(const char* name)
{
    if (!name) return {};
    std::wstring wname = Utf8ToWide(name);
    // With no buffer the call returns the size including the terminator.
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::vector<wchar_t> buf(n);
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    return WideToUtf8(std::wstring(buf.data(), n));
}

std::string UserDataFolder()
{
    std::string base = EnvironmentValue("LOCALAPPDATA");
    if (base.empty()) return {};
    return base + "\\halvex8k";
}

bool LocalTime(std::time_t t, std::tm* out) { return localtime_s(out, &t) == 0; }

}  // namespace hxplat
#endif
