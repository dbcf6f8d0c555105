/*
 * Answers the file helpers' questions to the system on POSIX platforms: the executable's path, the
 * process id, environment values, the data folder and local time. UserDataFolder builds its path
 * from EnvironmentValue and does not check that it exists. A query that fails gives an empty
 * string or false.
 */
#if !defined(_WIN32)
#include "platform_paths.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace hxplat {

std::string ExecutablePath()
{
#if defined(__linux__)
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // readlink neither terminates the text nor reports truncation, so a completely filled
        // buffer counts as too small. It doubles from 4096 up to 65536 before giving up.
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= (1u << 16)) return {};
        buf.resize(buf.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    // This first call only stores the needed size.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buf(size + 1, '\0');
    if (_NSGetExecutablePath(buf.data(), &size) != 0) return {};
    return std::string(buf.data());
#else
    return {};  // not supported: callers fall back to the per-user folder
#endif
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::string EnvironmentValue(const char* name)
{
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? std::string(v) : std::string();
}

std::string UserDataFolder()
{
    std::string home = EnvironmentValue("HOME");
#if defined(__APPLE__)
    if (home.empty()) return {};
    return home + "/Library/Application Support/halvex8k";
#else
    std::string xdg = EnvironmentValue("XDG_DATA_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/halvex8k";  // relative values are invalid
    if (home.empty()) return {};
    return home + "/.local/share/halvex8k";
#endif
}

bool LocalTime(std::time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }

}  // namespace hxplat
#endif
