// What a shell command prints on standard output, for tests that read their results with
// other programs (pdftotext, pdftoppm, sha256sum).
#pragma once

#include <cstdio>
#include <string>

namespace hxtest {

inline std::string Shell(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

}  // namespace hxtest
