#include "fetch_and_download.h"

#include "device/common/dbg_output.h"
#include "firmware/core/firmware_image_check.h"
#include "resources/string_ids.h"

std::string CatalogueFailureText(const CUpgradeClient& client, int textId, const std::string& cause)
{
    const std::string why = client.IndexUrl().empty() ? FwText(strid::kNoCatalogueAddressIsConfigured) : cause;
    std::string text = FwText(textId);
    if (why.empty()) return text;
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
    return text + FwText(strid::kCause, why.c_str());
}

bool PlausibleImage(const std::string& path, IFirmwareReporter& reporter)
{
    const FirmwareImageCheck check = CheckFirmwareImageFile(path);
    if (check.verdict == FirmwareImageVerdict::Plausible) return true;
    DbgOutputA(2, "Firmware image %s refused: %s\r\n", path.c_str(), check.reason.c_str());
    reporter.ShowMessage(FwText(strid::kThisFileIsNotA, check.reason.c_str()), kFwCaptionError, kFwBoxTopmost | kFwBoxIconError);
    return false;
}

bool FetchAndDownload(CUpgradeClient& client, CFirmwareDownloader& downloader, IFirmwareReporter& reporter,
                      const std::string& version, const std::string& programFolder,
                      INetFileCopyProgressListener* listener, PackageFetch* fetch)
{
    PackageFetch f = FetchFirmwarePackage(client, version, programFolder, listener);
    if (!f.ok && !f.error.empty()) {
        DbgOutputA(2, "Firmware package %s: %s\r\n", version.c_str(), f.error.c_str());
        reporter.AppendInfo(FwText(strid::kFirmwarePackage, version.c_str(), f.error.c_str()));
    }
    if (f.failureText)
        reporter.ShowMessage(CatalogueFailureText(client, f.failureText, f.error), kFwCaptionError,
                             kFwBoxTopmost | kFwBoxIconInformation);
    const bool fetched = f.ok;
    const std::string folder = f.packageFolder;
    if (fetch) *fetch = std::move(f);
    if (!fetched) return false;
    const int partition = downloader.SelectedPartition();
    const std::string image = PartitionImageInPackage(folder, partition);
    if (image.empty()) {
        reporter.ShowMessage(FwText(strid::kBinFileError), kFwCaptionNote, kFwBoxTopmost | kFwBoxIconInformation);
        return false;
    }
    if (!PlausibleImage(image, reporter)) return false;
    return downloader.DownloadImage(partition, image);
}
