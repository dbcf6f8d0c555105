/*
 * Formats a string-table text in two passes: the first measures the length and uses up the copied
 * argument list, the second writes. An empty or failed result gives an empty string.
 */
#include "firmware_reporter.h"

#include "resources/string_table.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string FwText(int id, ...)
{
    const char* fmt = LoadStringUtf8(id);
    va_list args;
    va_start(args, id);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}
