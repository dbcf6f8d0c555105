/*
 * Finds the folder with the program's read-only data by looking for a Skin folder, starting from
 * where the executable lies.
 */
#include "data_folder.h"

#include "file_utils.h"
#include "path_utf8.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string DataFolderForExecutableFolder(const std::string& exeFolder)
{
    std::error_code ec;
    const fs::path exe = hxpath::FromUtf8(exeFolder);
    if (fs::is_directory(exe / "Skin", ec)) return exeFolder;
    // From /opt/app/bin this leads to a folder under /opt/app/share. exeFolder must not end in a
    // separator, or parent_path would strip only that.
    const fs::path shared = (exe.parent_path() / "share" / "halvex8k").lexically_normal();
    if (fs::is_directory(shared / "Skin", ec)) return hxpath::ToUtf8(shared);
    return exeFolder;
}

int GetDataFolderA(CBaseStringA& out)
{
    CBaseStringA exe;
    if (!GetExecutableFolderA(exe)) return 0;
    out.Set(DataFolderForExecutableFolder(exe.str()).c_str());
    return 1;
}

int GetDataFolderW(CBaseStringW& out)
{
    CBaseStringA folder;
    if (!GetDataFolderA(folder)) return 0;
    out.Set(Utf8ToWide(folder.str()).c_str());
    return 1;
}
