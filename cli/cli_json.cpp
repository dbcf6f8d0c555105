/*
 * Turns text and numbers into JSON tokens; each function builds and returns its own string.
 */
#include "cli_json.h"

#include <cmath>
#include <cstdio>
#include <vector>

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare below 0x20.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value, int decimals)
{
    if (!std::isfinite(value)) return "null";
    // This first pass only measures the length, so large values are not cut.
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    std::string text(buf.data());
    // Only decimals are trimmed: 20.00 becomes 20, while 100 printed without decimals keeps its
    // zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // -0.001 at two decimals ends up here as -0.
    if (text == "-0") text = "0";
    return text;
}
