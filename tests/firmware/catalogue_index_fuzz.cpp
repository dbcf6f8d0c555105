// Catalogue indexes at a remote, a loopback and a local address. Most inputs are indexes built
// from the bytes out of tables of field values, each with what the rules make of it written
// beside it: the parse must give exactly the entries the rules accept (version, resolved
// package address, lower-case hash, size, notes, in order), or refuse the whole index when
// any entry breaks a rule (a version missing or holding ';' or a control character, a package
// missing or at an address the index's own address does not admit, a hash that is not 64 hex
// digits, a size below 0 or above 9e15). Inputs whose first byte has its top bit set are taken
// as raw text: an accepted index then yields only entries the client may use.
#include "firmware/catalogue/catalogue_index.h"
#include "firmware/catalogue/url_fetch.h"
#include "firmware/catalogue/version_compare.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kOrigins[3] = {"https://catalogue.example.invalid/fw/index.json", "http://127.0.0.1:8080/index.json",
                                 "file:///srv/catalogue/index.json"};

struct Version {
    const char* json;  // the field's JSON value; nullptr: no field
    const char* parsed;  // nullptr: the entry is refused
};
const Version kVersions[] = {
    {"\"v1.3.0\"", "v1.3.0"},
    {"\"1.2\"", "1.2"},
    {"\"v\\u00e9\"", "v\xC3\xA9"},
    {"\"v\\u00a0x\"", "v\xC2\xA0x"},
    {"\"../x\"", "../x"},
    {nullptr, nullptr},
    {"\"\"", nullptr},
    {"\"v1;2\"", nullptr},
    {"\"v1\\u0000.2\"", nullptr},
    {"\"v\\u001f\"", nullptr},
    {"\"v\\u007f\"", nullptr},
    {"\"v\\u0085\"", nullptr},
    {"7", nullptr},
};

struct Package {
    const char* json;
    const char* resolved[3];  // per origin; nullptr: refused there
};
const Package kPackages[] = {
    {"\"package_v1.3.0.zip\"",
     {"https://catalogue.example.invalid/fw/package_v1.3.0.zip", "http://127.0.0.1:8080/package_v1.3.0.zip",
      "file:///srv/catalogue/package_v1.3.0.zip"}},
    {"\"../up.zip\"", {"https://catalogue.example.invalid/up.zip", "http://127.0.0.1:8080/up.zip", "file:///srv/up.zip"}},
    {"\"https://mirror.example.invalid/p.zip\"",
     {"https://mirror.example.invalid/p.zip", nullptr, "https://mirror.example.invalid/p.zip"}},
    {"\"https://127.0.0.1/p.zip\"", {"https://127.0.0.1/p.zip", "https://127.0.0.1/p.zip", "https://127.0.0.1/p.zip"}},
    {"\"http://127.0.0.1:8080/p.zip\"", {nullptr, "http://127.0.0.1:8080/p.zip", "http://127.0.0.1:8080/p.zip"}},
    {"\"file:///dev/zero\"", {nullptr, nullptr, "file:///dev/zero"}},
    {"\"http://evil.invalid/p.zip\"", {nullptr, nullptr, nullptr}},
    {"\"ftp://x.invalid/p.zip\"", {nullptr, nullptr, nullptr}},
    {"\"\"", {nullptr, nullptr, nullptr}},
    {nullptr, {nullptr, nullptr, nullptr}},
};

const std::string kLower(64, 'b');
struct Hash {
    std::string json;
    const char* parsed;
};
const Hash kHashes[] = {
    {"\"" + std::string(64, 'b') + "\"", kLower.c_str()},
    {"\"" + std::string(64, 'B') + "\"", kLower.c_str()},  // read as lower case
    {"\"" + std::string(63, 'b') + "\"", nullptr},
    {"\"" + std::string(65, 'b') + "\"", nullptr},
    {"\"" + std::string(63, 'b') + "g\"", nullptr},
    {"\"\"", nullptr},
    {"", nullptr},  // no field
};

struct Size {
    const char* json;  // nullptr: no field
    bool ok;
    uint64_t parsed;
};
const Size kSizes[] = {
    {nullptr, true, 0},
    {"8402", true, 8402},
    {"0", true, 0},
    {"1.5", true, 1},
    {"9e15", true, 9000000000000000ull},
    {"\"12\"", true, 0},
    {"-1", false, 0},
    {"9.1e15", false, 0},
};

struct Notes {
    const char* json;
    const char* parsed;
};
const Notes kNotes[] = {{nullptr, ""}, {"\"Demo firmware\"", "Demo firmware"}, {"\"\\u95e8\\u9650\"", "\xE9\x97\xA8\xE9\x99\x90"}};

template <typename T, size_t N>
constexpr size_t Count(const T (&)[N])
{
    return N;
}

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Pick(size_t n) { return m_at < m_size ? m_data[m_at++] % n : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Field(std::string& json, const char* name, const std::string& value)
{
    if (json.back() != '{') json += ", ";
    json += std::string("\"") + name + "\": " + value;
}

// An index built from the bytes and, per origin, the entries the rules give (false: refused).
struct Built {
    std::string json;
    bool accepted[3] = {true, true, true};
    std::vector<CatalogueEntry> entries[3];
};

Built Build(Bytes& in)
{
    Built b;
    const size_t shape = in.Pick(8);  // 0-4: a list of versions; then the refused shapes
    const size_t count = in.Pick(5);
    std::string list = "[";
    for (size_t k = 0; k < count; ++k) {
        if (k) list += ", ";
        if (in.Pick(16) == 0) {  // not an object: it has no fields
            list += "5";
            for (bool& a : b.accepted) a = false;
            continue;
        }
        const Version& v = kVersions[in.Pick(Count(kVersions))];
        const Package& p = kPackages[in.Pick(Count(kPackages))];
        const Hash& h = kHashes[in.Pick(Count(kHashes))];
        const Size& s = kSizes[in.Pick(Count(kSizes))];
        const Notes& n = kNotes[in.Pick(Count(kNotes))];
        std::string o = "{";
        if (v.json) Field(o, "version", v.json);
        if (p.json) Field(o, "package", p.json);
        if (!h.json.empty()) Field(o, "sha256", h.json);
        if (s.json) Field(o, "size", s.json);
        if (n.json) Field(o, "notes", n.json);
        if (in.Pick(4) == 0) Field(o, "extra", "[1, {\"version\": \"x\"}]");  // unknown fields are ignored
        o += "}";
        list += o;
        for (int origin = 0; origin < 3; ++origin) {
            const char* resolved = p.resolved[origin];
            if (!v.parsed || !resolved || !h.parsed || !s.ok) {
                b.accepted[origin] = false;
                continue;
            }
            b.entries[origin].push_back({v.parsed, resolved, h.parsed, s.parsed, n.parsed});
        }
    }
    list += "]";
    switch (shape) {
    case 5: b.json = "{\"versions\": {}}"; break;
    case 6: b.json = list; break;  // not an object
    case 7: b.json = "{\"other\": " + list + "}"; break;
    default: b.json = "{\"versions\": " + list + "}"; break;
    }
    if (shape >= 5) {
        for (bool& a : b.accepted) a = false;
    } else if (shape == 4) {
        b.json.resize(in.Pick(b.json.size()));  // cut short: no longer JSON
        for (bool& a : b.accepted) a = false;
    }
    for (int origin = 0; origin < 3; ++origin)
        if (!b.accepted[origin]) b.entries[origin].clear();
    return b;
}

bool Same(const CatalogueEntry& a, const CatalogueEntry& b)
{
    return a.version == b.version && a.packageUrl == b.packageUrl && a.sha256 == b.sha256 && a.size == b.size && a.notes == b.notes;
}

// Whatever an accepted index holds, each entry is one the client may use.
void CheckUsable(const std::vector<CatalogueEntry>& entries, const char* origin)
{
    for (const CatalogueEntry& e : entries) {
        if (e.version.empty() || e.version.find(';') != std::string::npos) std::abort();
        for (unsigned char c : e.version)
            if (c < 0x20 || c == 0x7F) std::abort();
        if (e.sha256.size() != 64 || e.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) std::abort();
        std::string why;
        if (!IsAllowedCatalogueUrlFrom(origin, e.packageUrl, &why)) std::abort();
        if (QMX_Upgrade_CompareVersion(e.version.c_str(), e.version.c_str(), nullptr) != 0) std::abort();
    }
}

}  // namespace

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    // Built indexes: one good entry; two good ones and one refused at the remote address only.
    seeds->push_back({0, 1, 1, 0, 0, 0, 1, 1, 1});
    seeds->push_back({1, 3, 1, 0, 1, 1, 1, 2, 3, 2, 4, 0, 2, 1, 4, 0, 1, 3, 0, 0});
    const std::string sha(64, 'a');
    const std::string texts[] = {
        "\x80{\"versions\": [{\"version\": \"v1.3.0\", \"package\": \"package_v1.3.0.zip\", \"sha256\": \"" + sha +
            "\", \"size\": 8402, \"notes\": \"Demo firmware v1.3.0\"}]}",
        "\x80{\"versions\": [{\"version\": \"1.2\", \"package\": \"https://x.invalid/a b.zip\", \"sha256\": \"" + sha +
            "\", \"size\": -1}, {\"version\": \"../x\", \"package\": \"//evil/p\", \"sha256\": \"" + sha + "\"}]}",
    };
    for (const std::string& t : texts) seeds->emplace_back(t.begin(), t.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool raw = (data[0] & 0x80) != 0;
    Bytes in(data + 1, size - 1);
    const Built built = raw ? Built{} : Build(in);
    const std::string json = raw ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : built.json;
    for (int origin = 0; origin < 3; ++origin) {
        std::vector<CatalogueEntry> entries;
        std::string error;
        const bool ok = ParseCatalogueIndex(json, kOrigins[origin], &entries, &error);
        if (!ok && (!entries.empty() || error.empty())) std::abort();
        if (ok) CheckUsable(entries, kOrigins[origin]);
        if (raw) continue;
        if (ok != built.accepted[origin] || entries.size() != built.entries[origin].size()) std::abort();
        for (size_t k = 0; k < entries.size(); ++k)
            if (!Same(entries[k], built.entries[origin][k])) std::abort();
    }
    return 0;
}
