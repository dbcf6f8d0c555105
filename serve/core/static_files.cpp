#include "static_files.h"

#include "http_access.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string ResolveStaticFile(const std::string& root, const std::string& requestPath)
{
    std::string decoded;
    if (requestPath.empty() || requestPath[0] != '/' || requestPath.size() > 512 || !PercentDecode(requestPath, &decoded))
        return {};
    std::string relative = decoded == "/" ? std::string("index.html") : decoded.substr(1);
    fs::path path(root);
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string segment = relative.substr(start, end - start);
        if (segment.empty() || segment[0] == '.' || segment.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
            return {};
        path /= segment;
        start = end + 1;
    }
    std::error_code ec;
    const fs::path base = fs::canonical(root, ec);
    if (ec) return {};
    const fs::path found = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(found, ec)) return {};
    // Inside the folder once links are followed.
    const std::string b = base.string();
    std::string f = found.string();
    if (f.size() <= b.size() || f.compare(0, b.size(), b) != 0 || f[b.size()] != static_cast<char>(fs::path::preferred_separator)) return {};
    return f;
}

const char* StaticContentType(const std::string& path)
{
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}
