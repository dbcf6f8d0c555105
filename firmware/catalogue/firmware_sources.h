// Firmware from the online catalogue and from the local package folders: the listing of
// newer versions, the package fetch (download, verify, unpack into FW_Image/<version>), the
// choice of the partition's image in a package. Shared by the firmware page and the command
// line; texts and boxes go through the caller. Knows nothing of the module.
#pragma once

#include "device/common/net_file_copy_progress.h"
#include "upgrade_client.h"

#include <string>
#include <vector>

struct CatalogueListing {
    bool ok = false;
    int failureText = 0;  // 10431 no logon, 10432 no version list
    std::vector<std::string> newer;  // in catalogue order
};
// The catalogue's versions newer than moduleVersion (which may be empty: then every version
// that parses is newer).
CatalogueListing ListNewerCatalogueVersions(CUpgradeClient& client, const std::string& moduleVersion);

struct PackageFetch {
    bool ok = false;
    // 10431, 10432, 10433 (also a package that could not be written out), 10611 (refused
    // package); 0: nothing to show
    int failureText = 0;
    std::string packageFolder;  // FW_Image/<version>
    std::string archive;  // FW_Image/download.zip
    std::string error;  // why, in English
    FetchFailure failure = FetchFailure::None;  // its kind (File also for a full disk unpacking)
};
// Downloads and unpacks the package of version under programFolder. A version text that
// cannot name a folder fails with 10432 before anything is written. The version's folder is
// emptied before the package is unpacked into it, so that nothing of an earlier fetch is
// taken for this one; a package that unpacks to too much, or that the unzipper refuses, fails
// the fetch (10611) and leaves the folder empty.
PackageFetch FetchFirmwarePackage(CUpgradeClient& client, const std::string& version, const std::string& programFolder,
                                  INetFileCopyProgressListener* listener);

// "<folder>/APP<partition>.bin" when it exists, else empty.
std::string PartitionImageInPackage(const std::string& packageFolder, int partition);
// The first ".bin" file of the folder by name, full path; empty when none.
std::string FirstImageInPackage(const std::string& packageFolder);

// received x 100 / total in integers; 0 when total is 0.
int PackageProgressPercent(uint64_t received, uint64_t total);
// The module's version without its leading "v" (the listing compares it so).
std::string StripLeadingV(const std::string& version);
