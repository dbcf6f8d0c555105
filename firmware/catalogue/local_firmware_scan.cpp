/*
 * Picks the newest image of a folder by the version text in its file names. The module's version
 * is the first bar to beat, and each better candidate raises it.
 */
#include "local_firmware_scan.h"

#include "device/common/file_utils.h"
#include "version_compare.h"

bool FindNewerFirmwareInFolder(const std::string& folder, const char* moduleVersion, LocalFirmwareMatch* match)
{
    std::string best = moduleVersion ? moduleVersion : "";
    bool found = false;
    CPtrListCtrl names;
    GetLocalFolderFileListA(folder.c_str(), 0, names, ".bin", 0, 0);
    for (int i = 0; i < names.GetCount(); ++i) {
        const auto* name = static_cast<const CBaseStringA*>(names.GetAt(i));
        CBaseStringA stem(name->str());
        // Without this the candidate would be "v1.3.0.bin" instead of "v1.3.0".
        SetFileExtNameA(stem, nullptr);
        const size_t v = stem.str().rfind('v');
        if (v == std::string::npos) continue;
        const std::string candidate = stem.str().substr(v);
        int parsed = 0;
        // Strictly greater: of two files with equal versions the first listed stays.
        if (QMX_Upgrade_CompareVersion(candidate.c_str(), best.c_str(), &parsed) > 0 && parsed != 0) {
            best = candidate;
            found = true;
            // Overwritten at each improvement and untouched when nothing is newer; null asks only
            // for the yes or no.
            if (match) {
                CBaseStringA full;
                CombinePathNameA(full, folder.c_str(), name->GetString());
                match->version = candidate;
                match->path = full.str();
            }
        }
    }
    FreeFileListW(names);
    return found;
}
