#pragma once

#include <cstdint>
#include <limits>
#include <string>

// SHA-256 of a regular file of at most maxBytes, lower-case hex; empty with a short reason in
// *error (when given) for a missing, unreadable, non-regular or larger file.
std::string FileSha256(const std::string& path, uint64_t maxBytes = std::numeric_limits<uint64_t>::max(),
                       std::string* error = nullptr);
