#include "value_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result points into the caller's text, so it must not outlive it. All-blank text gives an
// empty view.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Hex text "0x..." as a 32-bit pattern.
bool ParseHex32(std::string_view s, uint32_t& out)
{
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    std::string_view digits = s.substr(2);
    // Leading zeros do not count against the 8 digits ("0x000000001" still fits).
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t v = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // Stopping before the end means a character that is no hex digit, as in "0x12g".
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
    out = v;
    return true;
}

// Reads the magnitude unsigned and applies the sign afterwards, so both ends of the int64 range
// can be checked without overflow.
bool ParseDecimal64(std::string_view s, int64_t& out)
{
    if (s.empty()) return false;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // Only one sign is taken off, so "--5" and a lone "-" fail here.
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    uint64_t mag = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), mag, 10);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (mag > kMaxPositive + 1) return false;
        // 2^63 has no positive int64 form, so negating it would overflow; the minimum is assigned
        // directly.
        out = mag == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(mag);
    } else {
        if (mag > kMaxPositive) return false;
        out = static_cast<int64_t>(mag);
    }
    return true;
}

bool ParseDouble(std::string_view s, double& out)
{
    if (s.empty()) return false;
    bool negative = false;
    // from_chars does not accept a leading '+', so the sign is handled by hand.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // from_chars would take "inf"/"nan"; only digits or a point may start a number here.
    if (s.empty() || !((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
    // A decimal comma (text printed under a locale that uses one) is read as the point.
    std::string copy;
    // Only the first comma is replaced: "7,5" reads as 7.5, while "1,234,567" becomes "1.234,567"
    // and fails the whole-text check. The copy is declared outside this block because s refers to
    // it afterwards.
    if (s.find('.') == std::string_view::npos && s.find(',') != std::string_view::npos) {
        copy.assign(s);
        copy[copy.find(',')] = '.';
        s = copy;
    }
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    out = negative ? -v : v;
    return true;
}

}  // namespace

// dest needs room for 8 bytes with DOUBLE and 4 with the other types. Values are stored with
// memcpy, so it need not be aligned.
int DigtalStringToValueA(const char* text, int len, void* dest, int type)
{
    if (!text || !dest) return 0;
    size_t n = len < 0 ? std::strlen(text) : static_cast<size_t>(len);
    std::string_view s = Trim(std::string_view(text, n));
    if (s.empty()) return 0;
    switch (type) {
    case DIGITAL_TYPE_FLAG:
    case DIGITAL_TYPE_INT32:
    case DIGITAL_TYPE_UINT32: {
        int64_t v = 0;
        uint32_t bits = 0;
        // Hex is tried first; when it matches, bits holds the value and v stays 0, so the branches
        // below must look at hex before using v.
        bool hex = ParseHex32(s, bits);
        if (!hex && !ParseDecimal64(s, v)) return 0;
        if (type == DIGITAL_TYPE_FLAG) {
            int32_t flag = (hex ? bits != 0 : v != 0) ? 1 : 0;
            std::memcpy(dest, &flag, sizeof flag);
        } else if (type == DIGITAL_TYPE_INT32) {
            int32_t r;
            // "0x80000000" gives -2147483648, although the same number in decimal is out of range.
            if (hex) r = static_cast<int32_t>(bits);  // two's complement pattern
            else if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
            else r = static_cast<int32_t>(v);
            std::memcpy(dest, &r, sizeof r);
        } else {
            uint32_t r;
            if (hex) r = bits;
            else if (v < 0 || v > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return 0;
            else r = static_cast<uint32_t>(v);
            std::memcpy(dest, &r, sizeof r);
        }
        return 1;
    }
    case DIGITAL_TYPE_DOUBLE: {
        double v = 0;
        if (!ParseDouble(s, v)) return 0;
        std::memcpy(dest, &v, sizeof v);
        return 1;
    }
    default:
        return 0;
    }
}

void GetDoubleSuitableDisplayFormatW(double value, int maxDecimals, CBaseStringW& out)
{
    int decimals = maxDecimals < 0 ? 0 : maxDecimals > 15 ? 15
                                                          : maxDecimals;
    if (!std::isfinite(value) || decimals == 0) {
        out.Set(L"%.0f");
        return;
    }
    // to_chars, not printf: the decimal point must not depend on the process locale.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string_view t(buf, r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0);
    size_t point = t.find('.');
    int used = 0;
    if (point != std::string_view::npos) {
        size_t end = t.size();
        while (end > point + 1 && t[end - 1] == '0') --end;
        used = static_cast<int>(end - point - 1);
    }
    out.Format(L"%%.%df", used);
}

void FormatFileSizeW(uint64_t bytes, CBaseStringW& out)
{
    const std::string digits = std::to_string(bytes);
    std::wstring text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "3553200" that is
        // before index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(L',');
        text.push_back(static_cast<wchar_t>(digits[i]));
    }
    out.Set(text.c_str());
}
