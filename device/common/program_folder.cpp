// The program folder: where settings, logs and saved data live.
#include "file_utils.h"

#include "dbg_output.h"
#include "path_utf8.h"
#include "platform_paths.h"
#include "safe_file_writer.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct ProgramFolderState {
    std::mutex mutex;
    std::string home;  // from SetProgramHome
    bool cached = false;
    std::string cachedHome, cachedEnv;  // the inputs the cached result was made from
    std::string folder;
    std::string notice;
};

ProgramFolderState& State()
{
    static ProgramFolderState s;
    return s;
}

std::string StripTrailingSeparators(std::string p)
{
    while (p.size() > 1 && hxpath::IsSeparator(p.back())) p.pop_back();
    return p;
}

std::string Normalised(const std::string& utf8)
{
    std::error_code ec;
    fs::path p = fs::absolute(hxpath::FromUtf8(utf8), ec);
    if (ec) p = hxpath::FromUtf8(utf8);
    return StripTrailingSeparators(hxpath::ToUtf8(p.lexically_normal()));
}

// A folder counts as writable when it exists (or can be made) and a file can be created in it.
bool UsableFolder(const std::string& folder)
{
    if (folder.empty()) return false;
    std::error_code ec;
    fs::path dir = hxpath::FromUtf8(folder);
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return false;
    // The writer's temporary file is made under a fresh name and removed again.
    CSafeFileWriter probe;
    const bool ok = probe.Open(dir / ".hx_write_probe", nullptr, FileNaming::ByTool);
    probe.Abandon();
    return ok;
}

std::string ExecutableFolder()
{
    std::string exe = hxplat::ExecutablePath();
    if (exe.empty()) return {};
    return StripTrailingSeparators(hxpath::ToUtf8(hxpath::FromUtf8(exe).parent_path()));
}

}  // namespace

bool IsInstalledExecutableFolder(const std::string& exeFolder)
{
    if (exeFolder.empty()) return false;
    const fs::path bin = hxpath::FromUtf8(StripTrailingSeparators(exeFolder));
    if (bin.filename() != "bin") return false;
    std::error_code ec;
    return fs::is_directory(bin.parent_path() / "share" / "halvex8k", ec);
}

namespace {

// Resolves the folder; returns false when none is usable. notice is set only when the
// result was computed afresh and differs from the chosen folder.
bool Resolve(std::string& folder, std::string& freshNotice)
{
    ProgramFolderState& s = State();
    std::string env = hxplat::EnvironmentValue("HALVEX8K_HOME");
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.cached && s.cachedHome == s.home && s.cachedEnv == env) {
        folder = s.folder;
        return !folder.empty();
    }
    std::string chosen = !s.home.empty() ? Normalised(s.home) : !env.empty() ? Normalised(env)
                                                                             : ExecutableFolder();
    std::string result;
    std::string notice;
    // An installed program keeps its settings and data per user, even where its bin/ folder
    // is writable (root, or a package unpacked into a scratch root).
    const bool installed = s.home.empty() && env.empty() && IsInstalledExecutableFolder(chosen);
    const std::string userFolder = installed ? StripTrailingSeparators(hxplat::UserDataFolder()) : std::string();
    if (installed && UsableFolder(userFolder)) {
        result = userFolder;
        notice = "Installed program: settings and data in \"" + result + "\".\r\n";
    } else if (UsableFolder(chosen)) {
        result = chosen;
    } else {
        std::string fallback = hxplat::UserDataFolder();
        if (!fallback.empty() && UsableFolder(fallback)) {
            result = StripTrailingSeparators(fallback);
            notice = "Program folder \"" + chosen + "\" is not writable; using \"" + result + "\" instead.\r\n";
        } else {
            // Nothing writable: keep the chosen folder so reads still work; writes will fail.
            result = chosen;
            notice = "Program folder \"" + chosen + "\" is not writable and no per-user data folder is available.\r\n";
        }
    }
    s.cached = true;
    s.cachedHome = s.home;
    s.cachedEnv = env;
    s.folder = result;
    s.notice = notice;
    folder = result;
    freshNotice = notice;
    return !folder.empty();
}

bool ProgramFolder(int processId, std::string& folder)
{
    if (processId != 0 && processId != hxplat::CurrentProcessId()) return false;
    std::string notice;
    bool ok = Resolve(folder, notice);
    // Outside the lock: a log callback may itself ask for the program folder.
    if (!notice.empty()) DbgOutputA(2, "%s", notice.c_str());
    return ok;
}

}  // namespace

int GetProgramPathW(int processId, CBaseStringW& out)
{
    std::string folder;
    if (!ProgramFolder(processId, folder)) return 0;
    out.Set(Utf8ToWide(folder).c_str());
    return 1;
}

int GetProgramPathA(int processId, CBaseStringA& out)
{
    std::string folder;
    if (!ProgramFolder(processId, folder)) return 0;
    out.Set(folder.c_str());
    return 1;
}

void SetProgramHome(const std::string& dir)
{
    ProgramFolderState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.home = dir;
    s.cached = false;
}

std::string GetProgramPathNotice()
{
    std::string folder;
    if (!ProgramFolder(0, folder)) return {};
    ProgramFolderState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.notice;
}

int GetExecutableFolderA(CBaseStringA& out)
{
    std::string folder = ExecutableFolder();
    if (folder.empty()) return 0;
    out.Set(folder.c_str());
    return 1;
}
