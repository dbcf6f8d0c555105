/*
 * Finds the group that owns a port's device and the first installed udev rule file that grants
 * access to its USB adapter. SerialAccessFixFor reads the given files in order and hands each text
 * to UdevRuleCoversAdapter, which compares ids line by line. The comparison is a plain text search
 * in lower case, not a full parse of udev syntax.
 */
#include "serial_access.h"

#include "file_utils.h"
#include "serial_access_platform.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace {

constexpr const char* kRuleName = "70-halvex8k-serial.rules";

// The value of KEY=="value" in a rule line, lower-cased; empty when absent.
std::string MatchValue(const std::string& line, const std::string& key)
{
    // Includes the operator and opening quote, so an assignment with a single = does not match.
    const std::string head = key + "==\"";
    const size_t at = line.find(head);
    if (at == std::string::npos) return {};
    const size_t from = at + head.size();
    const size_t to = line.find('"', from);
    if (to == std::string::npos) return {};
    std::string v = line.substr(from, to - from);
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v;
}

// Four lower-case digits with leading zeros, the form MatchValue returns: 0x1a becomes "001a".
std::string Hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

std::string ReadText(const std::string& path)
{
    uint8_t* data = nullptr;
    const int64_t n = ReadFileDataW(Utf8ToWide(path).c_str(), &data);
    // A missing, unreadable or empty file gives empty text, which the caller skips.
    std::string text = n > 0 && data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(n)) : std::string();
    ReleaseFileData(data);
    return text;
}

}  // namespace

std::vector<std::string> UdevRuleCandidates()
{
    std::vector<std::string> out;
    for (const char* dir : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d", "/usr/lib/udev/rules.d",
                            "/lib/udev/rules.d"})
        out.push_back(std::string(dir) + "/" + kRuleName);
    return out;
}

bool UdevRuleCoversAdapter(const std::string& ruleText, uint16_t vendorId, uint16_t productId)
{
    // Zero means the vendor is unknown, as for a port that is not USB, so no rule can be matched
    // to it.
    if (vendorId == 0) return false;
    std::istringstream in(ruleText);
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (line.find("uaccess") == std::string::npos) continue;
        if (MatchValue(line, "ATTRS{idVendor}") != Hex4(vendorId)) continue;
        const std::string product = MatchValue(line, "ATTRS{idProduct}");
        // A rule that names only the vendor covers all its products; one that names a product must
        // match both ids.
        if (product.empty() || product == Hex4(productId)) return true;
    }
    return false;
}

SerialAccessFix SerialAccessFixFor(const SerialPortEntry& entry, const std::vector<std::string>& ruleFiles)
{
    SerialAccessFix fix;
    fix.group = hxplat::DeviceGroupName(entry.systemPath);
    // Joining root's group would grant far more than the port.
    if (fix.group.empty() || fix.group == "root") fix.group = "dialout";
    for (const std::string& rule : ruleFiles) {
        const std::string text = ReadText(rule);
        if (!text.empty() && UdevRuleCoversAdapter(text, entry.vendorId, entry.productId)) {
            fix.udevRule = rule;
            // The first covering file wins, so the order of ruleFiles decides which path is
            // reported.
            break;
        }
    }
    return fix;
}
