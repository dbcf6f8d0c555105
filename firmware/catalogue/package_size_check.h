// How much a package unpacks to, measured before anything is unpacked: a small archive with
// a correct hash can still inflate to gigabytes (a zip bomb, or a header that lies about its
// size), so every entry is inflated once into nothing and counted.
#pragma once

#include <cstdint>
#include <string>

// Far above any real package (two images of a few hundred KiB each); an entry may be as
// large as the largest image the tool flashes (kFirmwareImageMaxBytes of the image check).
constexpr uint64_t kPackageEntryMaxBytes = 8u << 20;
constexpr uint64_t kPackageTotalMaxBytes = 64u << 20;

// True when no entry of archive unpacks to more than entryMax bytes and all together to no
// more than totalMax; false with a reason (also for an archive that cannot be read).
bool CheckPackageUnpackedSize(const std::string& archive, uint64_t entryMax, uint64_t totalMax, std::string* error);
