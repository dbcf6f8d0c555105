// Arbitrary text as a catalogue index, at a remote, a loopback and a local address: a refused
// index yields no entries and a reason; an accepted one only entries the client may use (a
// plain version text, a hash of 64 lower-case hex digits, a package address the index's own
// address admits), and its version list splits back into the same versions.
#include "firmware/catalogue/catalogue_index.h"
#include "firmware/catalogue/url_fetch.h"
#include "firmware/catalogue/version_compare.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    const std::string sha(64, 'a');
    const std::string texts[] = {
        "{\"versions\": [{\"version\": \"v1.3.0\", \"package\": \"package_v1.3.0.zip\", \"sha256\": \"" + sha +
            "\", \"size\": 8402, \"notes\": \"Demo firmware v1.3.0\"}]}",
        "{\"versions\": [{\"version\": \"v1\\u0000.2\", \"package\": \"file:///dev/zero\", \"sha256\": \"" + sha + "\"}]}",
        "{\"versions\": [{\"version\": \"1.2\", \"package\": \"https://x.invalid/a b.zip\", \"sha256\": \"" + sha +
            "\", \"size\": -1}, {\"version\": \"../x\", \"package\": \"//evil/p\", \"sha256\": \"" + sha + "\"}]}",
        "{\"versions\": {}}",
    };
    for (const std::string& t : texts) seeds->emplace_back(t.begin(), t.end());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string json(reinterpret_cast<const char*>(data), size);
    for (const char* index : {"https://catalogue.example.invalid/fw/index.json", "http://127.0.0.1:8080/index.json",
                              "file:///srv/catalogue/index.json"}) {
        std::vector<CatalogueEntry> entries;
        std::string error;
        if (!ParseCatalogueIndex(json, index, &entries, &error)) {
            if (!entries.empty() || error.empty()) std::abort();
            continue;
        }
        std::string joined;
        for (const CatalogueEntry& e : entries) {
            if (e.version.empty() || e.version.find(';') != std::string::npos) std::abort();
            for (unsigned char c : e.version)
                if (c < 0x20 || c == 0x7F) std::abort();
            if (e.sha256.size() != 64 || e.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) std::abort();
            std::string why;
            if (!IsAllowedCatalogueUrlFrom(index, e.packageUrl, &why)) std::abort();
            if (QMX_Upgrade_CompareVersion(e.version.c_str(), e.version.c_str(), nullptr) != 0) std::abort();
            joined += (joined.empty() ? "" : ";") + e.version;
        }
        size_t parts = joined.empty() ? 0 : 1;
        for (char c : joined) parts += c == ';';
        if (parts != entries.size()) std::abort();
    }
    return 0;
}
