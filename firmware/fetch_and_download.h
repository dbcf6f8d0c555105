// The firmware page's catalogue steps that reach the module: fetch a version's package, then
// write its image for the selected partition. The page uses the catalogue client and the
// firmware core; neither knows the other.
#pragma once

#include "firmware/catalogue/firmware_sources.h"
#include "firmware/catalogue/upgrade_client.h"
#include "firmware/core/firmware_downloader.h"

#include <string>

// The text of a failed catalogue step for a message box: the step's own text (textId), then
// the cause the log has ("no catalogue address is configured" for a client without one).
std::string CatalogueFailureText(const CUpgradeClient& client, int textId, const std::string& cause);

// Whether path can plausibly be a firmware image (not empty, not text such as XML or JSON,
// not above the image limit); when not, the box says why, the log too.
bool PlausibleImage(const std::string& path, IFirmwareReporter& reporter);

// Fetch, then DownloadImage with the selected partition's image; 10410 (as a box) when the
// package holds none, or one that plainly is not an image. A failed fetch is logged, told in the information box and shown with
// its cause; nothing is written into the module then. True when the download completed.
bool FetchAndDownload(CUpgradeClient& client, CFirmwareDownloader& downloader, IFirmwareReporter& reporter,
                      const std::string& version, const std::string& programFolder,
                      INetFileCopyProgressListener* listener, PackageFetch* fetch);
