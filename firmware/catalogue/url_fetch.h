// Fetching a catalogue's index and packages: https://, file://, and http:// to this machine
// only (tests, a local mirror). Blocking calls, usable on any thread; every wait ends on the
// transfer time-out or when the stop check says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// received, total (0 while unknown), speed in KB/s; false cancels. Also called while a
// transfer waits, so that a cancel is seen without data arriving.
using FetchProgress = std::function<bool(uint64_t received, uint64_t total, double speedKBps)>;

// What kind of failure ended a fetch, for callers that tell them apart (the command line's
// exit codes): nothing reachable or nothing sent in time; refused (an address, a redirect or
// an answer that breaks the catalogue's rules, a server's error status, a package that does not
// match the index); the local file could not be read or written; cancelled by the caller.
enum class FetchFailure { None,
                          NoAnswer,
                          Refused,
                          File,
                          Cancelled };

struct FetchControl {
    // The catalogue's first address (its index): its rules hold for every address fetched
    // for it, redirects included. Empty: the address fetched is its own origin.
    std::string origin;
    // Polled while a transfer waits; true cancels it.
    std::function<bool()> stop;
    // A transfer that receives nothing for this long fails.
    int transferTimeoutMs = 30000;
};

// The whole resource into out, at most maxBytes. False with a reason.
bool FetchUrlToMemory(const std::string& url, uint64_t maxBytes, const FetchControl& control, std::string* out,
                      std::string* error, FetchFailure* failure = nullptr);

// Streams the resource into a temporary file beside path while hashing it; when its SHA-256
// is expectedSha256 (and its size expectedSize, when that is not 0) the file is renamed into
// place. On any failure no file is left at path (an older one there is removed too) nor
// beside it. At most maxBytes are accepted. path is a name the tool chose in its own folder:
// anything there but a regular file (a symbolic link, a device, a FIFO) is refused and left
// as it is, never written through.
bool FetchUrlToFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                    uint64_t expectedSize, uint64_t maxBytes, const FetchControl& control,
                    const FetchProgress& progress, std::string* error, FetchFailure* failure = nullptr);

// Whether fetching from url is allowed at all (scheme and host); false with a reason.
bool IsAllowedCatalogueUrl(const std::string& url, std::string* error);
// Whether url may be fetched for a catalogue whose first address is origin: it must be
// allowed itself, and no less safe than origin. An https origin admits https only (a remote
// catalogue never names a local file nor plain http); an http origin on this machine admits
// this machine only; a file:// origin (a local catalogue) admits every allowed address.
bool IsAllowedCatalogueUrlFrom(const std::string& origin, const std::string& url, std::string* error);
