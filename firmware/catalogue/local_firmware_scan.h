// The local firmware folder scan: is there an image newer than the module's firmware?
#pragma once

#include <string>

struct LocalFirmwareMatch {
    std::string version;  // "v1.3.0": from the last lower-case 'v' of the name to its end
    std::string path;  // folder joined with the file name, UTF-8
};

// Looks at the *.bin files of folder in name order; a file's version is the text from the
// last lower-case 'v' of its name (extension removed). The newest file newer than
// moduleVersion wins. False when none is newer (or the module version does not parse).
bool FindNewerFirmwareInFolder(const std::string& folder, const char* moduleVersion, LocalFirmwareMatch* match);
