/*
 * Answers the port list's questions from the file system and the group database: which by-id link
 * leads to which device, whether this user may open it, and which group owns it. Failed lookups
 * give empty results, not errors.
 */
#if !defined(_WIN32)
#include "serial_access_platform.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hxplat {

std::vector<std::pair<std::string, std::string>> StableSerialLinks()
{
    namespace fs = std::filesystem;
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    const fs::path dir("/dev/serial/by-id");
    if (!fs::is_directory(dir, ec)) return out;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // Resolves a link such as ../../ttyUSB0 to /dev/ttyUSB0, comparable with a port's system
        // path. A separate error code lets a dangling link be skipped without ending the loop.
        const fs::path target = fs::canonical(it->path(), e2);
        if (!e2) out.emplace_back(target.string(), it->path().string());
    }
    return out;
}

bool MayOpenDevice(const std::string& path)
{
    // Only an absolute path can be checked; anything else is not reported as denied.
    if (path.empty() || path[0] != '/') return true;
    if (::access(path.c_str(), F_OK) != 0) return true;  // missing is not a permission matter
    return ::access(path.c_str(), R_OK | W_OK) == 0;
}

std::string DeviceGroupName(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
    struct group g {};
    struct group* found = nullptr;
    // Holds the strings g points into, so the name is copied out before it goes away.
    std::vector<char> buf(16384);
    if (::getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) != 0 || !found || !found->gr_name) return {};
    return found->gr_name;
}

}  // namespace hxplat
#endif
