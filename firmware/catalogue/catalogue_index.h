// The firmware catalogue's JSON index:
//   {"versions": [{"version": "v1.3.0", "package": "<URL or path relative to the index>",
//                  "sha256": "<hex>", "size": N, "notes": "..."}]}
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CatalogueEntry {
    std::string version;
    std::string packageUrl;  // resolved against the index's URL
    std::string sha256;  // 64 lower-case hex digits
    uint64_t size = 0;  // 0: unknown
    std::string notes;
};

// Parses the index; entries without a version, package or well-formed hash, or whose version
// holds a control character or ';', and packages at an address that the index's own address
// does not admit (IsAllowedCatalogueUrlFrom) are refused with the whole index
// (a catalogue that is half wrong is not trusted). False with a reason.
bool ParseCatalogueIndex(const std::string& json, const std::string& indexUrl, std::vector<CatalogueEntry>* out,
                         std::string* error);
