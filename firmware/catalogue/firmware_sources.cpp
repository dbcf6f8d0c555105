#include "firmware_sources.h"

#include "device/common/base_string.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/unzipper.h"
#include "package_size_check.h"
#include "version_compare.h"

#include <filesystem>
#include <system_error>

CatalogueListing ListNewerCatalogueVersions(CUpgradeClient& client, const std::string& moduleVersion)
{
    CatalogueListing r;
    if (!client.Logon()) {
        r.failureText = 10431;
        return r;
    }
    std::string list;
    if (!client.GetHistoryVersion(-1, list)) {
        r.failureText = 10432;
        return r;
    }
    CPtrListCtrl parts;
    DevideStringByCharListA(list.c_str(), ";", parts);
    for (int i = 0; i < parts.GetCount(); ++i) {
        const auto* v = static_cast<const CBaseStringA*>(parts.GetAt(i));
        if (moduleVersion.empty()) {
            // No module version to compare with: every version that parses counts as newer.
            int flag = 0;
            // Only flag matters here; the result of comparing with "0" is dropped.
            QMX_Upgrade_CompareVersion(v->GetString(), "0", &flag);
            if (flag) r.newer.push_back(v->str());
        } else if (QMX_Upgrade_CompareVersion(v->GetString(), moduleVersion.c_str(), nullptr) > 0) {
            r.newer.push_back(v->str());
        }
    }
    // newer holds its own copies of the texts, so the split list can be released here.
    FreeStringListA(parts);
    r.ok = true;
    return r;
}

PackageFetch FetchFirmwarePackage(CUpgradeClient& client, const std::string& version, const std::string& programFolder,
                                  INetFileCopyProgressListener* listener)
{
    PackageFetch r;
    if (version.empty()) return r;
    if (!client.Logon()) {
        r.failureText = 10431;
        r.error = client.LastError();
        r.failure = client.LastFailure();
        return r;
    }
    std::string v1, url, sha, size, notes;
    if (!client.GetVersionInfo(-1, version.c_str(), v1, url, sha, size, notes)) {
        r.failureText = 10432;
        r.error = client.LastError();
        r.failure = client.LastFailure();
        return r;
    }
    // The version names a folder: nothing but a plain name may reach the file system.
    if (!IsSafeVersionFolderName(version.c_str())) {
        r.failureText = 10432;
        r.error = "the version text \"" + version + "\" cannot name a folder";
        r.failure = FetchFailure::Refused;
        return r;
    }
    CBaseStringA root, folder, archive;
    CombinePathNameA(root, programFolder.c_str(), "FW_Image");
    CombinePathNameA(folder, root.GetString(), version.c_str());
    CombinePathNameA(archive, root.GetString(), "download.zip");
    r.packageFolder = folder.str();
    r.archive = archive.str();
    if (!RecursiveCreateDirectoryA(folder.GetString())) {
        r.failureText = 10433;
        r.error = "cannot create " + folder.str();
        r.failure = FetchFailure::File;
        return r;
    }
    if (listener) listener->OnNetFileCopyProgress(0, 0, 0, 0.0);
    if (!client.DownloadFile(url.c_str(), archive.GetString(), sha, 0, listener, 0)) {
        r.failureText = 10433;
        r.error = client.LastError();
        r.failure = client.LastFailure();
        return r;
    }
    // Only this fetch's files may be found in the folder afterwards.
    std::error_code ec;
    const std::filesystem::path place = hxpath::FromUtf8(folder.str());
    std::filesystem::remove_all(place, ec);
    if (ec || !std::filesystem::create_directories(place, ec)) {
        r.failureText = 10433;
        r.error = "cannot empty " + folder.str() + (ec ? ": " + ec.message() : std::string());
        r.failure = FetchFailure::File;
        return r;
    }
    if (!CheckPackageUnpackedSize(archive.str(), kPackageEntryMaxBytes, kPackageTotalMaxBytes, &r.error)) {
        r.failureText = 10611;
        r.failure = FetchFailure::Refused;
        return r;
    }
    CUnzipper unzip;
    // The size check read the archive just now; the limit holds while it is written too.
    if (!unzip.Unzip(archive.GetString(), folder.GetString(), true, kPackageEntryMaxBytes)) {
        r.error = unzip.GetLastError();
        // A full disk is the disk's fault, not the package's.
        r.failure = unzip.WriteFailed() ? FetchFailure::File : FetchFailure::Refused;
        r.failureText = unzip.WriteFailed() ? 10433 : 10611;
        std::filesystem::remove_all(place, ec);
        std::filesystem::create_directories(place, ec);
        return r;
    }
    r.ok = true;
    return r;
}

std::string PartitionImageInPackage(const std::string& packageFolder, int partition)
{
    if (partition < 0) return {};
    CBaseStringA path;
    CombinePathNameA(path, packageFolder.c_str(), ("APP" + std::to_string(partition) + ".bin").c_str());
    std::error_code ec;
    // Partition 1 looks for APP1.bin. The ec overload turns a missing file or an unreadable folder
    // into false instead of an exception.
    return std::filesystem::is_regular_file(hxpath::FromUtf8(path.str()), ec) ? path.str() : std::string();
}

std::string FirstImageInPackage(const std::string& packageFolder)
{
    CPtrListCtrl files;
    GetLocalFolderFileListA(packageFolder.c_str(), 0, files, ".bin", 1, 0);
    // The path is copied out before the list that owns it is released.
    std::string first = files.GetCount() > 0 ? static_cast<const CBaseStringA*>(files.GetAt(0))->str() : std::string();
    FreeFileListW(files);
    return first;
}

int PackageProgressPercent(uint64_t received, uint64_t total)
{
    // The division truncates: 999 of 1000 gives 99, so 100 appears only when everything has been
    // received.
    return total ? static_cast<int>(received * 100 / total) : 0;
}

std::string StripLeadingV(const std::string& version)
{
    CBaseStringA v(version);
    v.RemoveCharList("v", 1, 1);
    return v.str();
}
