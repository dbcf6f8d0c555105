/*
 * Turns version texts into lists of 32-bit numbers and orders two of them part by part, and
 * separately vets a text for use as a folder name. The comparison gives 0 both for equal versions
 * and for a text that does not parse, so a caller can tell the two apart only through parsed. The
 * folder check does not use the parser: "beta-1" passes it but does not parse.
 */
#include "version_compare.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace {

std::optional<std::vector<uint32_t>> ParseVersion(const char* text)
{
    if (!text) return std::nullopt;
    std::string_view s(text);
    if (!s.empty() && (s.front() == 'v' || s.front() == 'V')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::vector<uint32_t> parts;
    uint64_t value = 0;
    bool digits = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<uint64_t>(c - '0');
            // Tested after each digit, so value never exceeds 4294967295 before the next
            // multiplication and the 64-bit product cannot wrap.
            if (value > 0xFFFFFFFFull) return std::nullopt;
            digits = true;
        } else if (c == '.' && digits) {
            parts.push_back(static_cast<uint32_t>(value));
            value = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    // A trailing dot ends up here: "1." has stored its 1 but started no new number.
    if (!digits) return std::nullopt;
    parts.push_back(static_cast<uint32_t>(value));
    return parts;
}

}  // namespace

int QMX_Upgrade_CompareVersion(const char* a, const char* b, int* parsed)
{
    const auto va = ParseVersion(a);
    const auto vb = ParseVersion(b);
    if (parsed) *parsed = (va && vb) ? 1 : 0;
    if (!va || !vb) return 0;
    // Missing trailing parts count as 0: v1.2 equals v1.2.0.
    const size_t n = va->size() > vb->size() ? va->size() : vb->size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = i < va->size() ? (*va)[i] : 0;
        const uint32_t y = i < vb->size() ? (*vb)[i] : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

bool IsSafeVersionFolderName(const char* version)
{
    if (!version) return false;
    const std::string_view v(version);
    if (v.empty() || v.size() > 64 || v == "." || v == "..") return false;
    for (char c : v) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}
