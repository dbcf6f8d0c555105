// The page's own files: a request path is turned into a file inside one folder, or refused.
// No segment may be empty, ".", "..", hidden (a leading dot) or hold a backslash, colon or NUL
// once decoded, and the file found (links followed) must still lie inside the folder.
#pragma once

#include <string>

// "/" is index.html. The file's full path, or empty when refused or absent (not a regular file).
std::string ResolveStaticFile(const std::string& root, const std::string& requestPath);
// "text/html; charset=utf-8", "text/javascript; charset=utf-8", ... by the file's extension;
// "application/octet-stream" for anything else.
const char* StaticContentType(const std::string& path);
