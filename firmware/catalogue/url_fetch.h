// Fetching a catalogue's index and packages: https://, file://, and http:// to this machine
// only (tests, a local mirror). Blocking calls, usable on any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// received, total (0 while unknown), speed in KB/s; false cancels.
using FetchProgress = std::function<bool(uint64_t received, uint64_t total, double speedKBps)>;

// The whole resource into out, at most maxBytes. False with a reason.
bool FetchUrlToMemory(const std::string& url, uint64_t maxBytes, std::string* out, std::string* error);

// Streams the resource into a temporary file beside path while hashing it; when its SHA-256
// is expectedSha256 (and its size expectedSize, when that is not 0) the file is renamed into
// place. On any failure no file is left at path (an older one there is removed too) nor
// beside it. At most maxBytes are accepted.
bool FetchUrlToFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                    uint64_t expectedSize, uint64_t maxBytes, const FetchProgress& progress, std::string* error);

// Whether fetching from url is allowed at all (scheme and host); false with a reason.
bool IsAllowedCatalogueUrl(const std::string& url, std::string* error);
