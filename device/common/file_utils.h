// Program folder, paths, folders, whole-file reading, file versions and folder listings.
// Paths are UTF-8 in the A forms and wide in the W forms.
#pragma once

#include "base_string.h"
#include "ptr_list.h"

#include <cstdint>
#include <string>

// The program folder: the executable's folder, unless SetProgramHome() or HALVEX8K_HOME chose
// another (tests and portable installs). processId 0 or the current process's own id means
// this process; other processes are not supported and fail. Returns nonzero on success; out has no trailing separator.
int GetProgramPathW(int processId, CBaseStringW& out);
int GetProgramPathA(int processId, CBaseStringA& out);
// --home DIR. An empty dir restores the default (environment variable, then executable's folder).
// A chosen folder that does not exist yet is created. When the chosen folder is not writable,
// the per-user data folder ($XDG_DATA_HOME/halvex8k or ~/.local/share/halvex8k; on Windows
// %LOCALAPPDATA%\halvex8k) is used instead and a line says so through DbgOutputA.
void SetProgramHome(const std::string& dir);
// True for the bin/ folder of an installed layout (a share/halvex8k folder beside it): the
// program folder is then the per-user data folder, unless --home or HALVEX8K_HOME says otherwise.
bool IsInstalledExecutableFolder(const std::string& exeFolder);
// The line explaining a fall-back to the per-user folder, or empty when the chosen folder is
// in use. The log file opens only after the folder is known, so the shell writes this there.
std::string GetProgramPathNotice();
// The executable's own folder whatever the program folder is (read-only resources such as
// skins may live only there). Nonzero on success.
int GetExecutableFolderA(CBaseStringA& out);

// folder + separator + name (no doubled separator; an empty folder gives name).
void CombinePathNameW(CBaseStringW& out, const wchar_t* folder, const wchar_t* name);
void CombinePathNameA(CBaseStringA& out, const char* folder, const char* name);
// Creates the folder and every missing parent. Nonzero when the folder exists afterwards.
int RecursiveCreateDirectoryW(const wchar_t* path);
int RecursiveCreateDirectoryA(const char* path);

// prefix + date and time + suffix + extension, e.g. "RadarData_20261221_081632_123.dat".
// Names made later sort after earlier ones. The three ints are accepted and unused.
void GetFileNameByDateW(CBaseStringW& out, const wchar_t* extension, const wchar_t* prefix,
                        const wchar_t* suffix, int a, int b, int c);

// Whole file into a new buffer (release with ReleaseFileData). Returns the size; 0 with data
// null when the file is empty or cannot be read (missing, a folder, no permission), so a
// caller that checks for 0 never sees a negative size.
int64_t ReadFileDataW(const wchar_t* path, uint8_t** data);
void ReleaseFileData(uint8_t* data);

// Version text of a file into out (capacity in characters). For this program's executable
// it is the project version. Returns nonzero on success.
int GetFileVersionW(const wchar_t* path, wchar_t* out, int capacity);

// Relative to / resolved from the program folder. A path outside the program folder stays
// absolute in the relative form; an absolute path stays as it is in the absolute form.
void GetFileRelativePathA(CBaseStringA& out, const char* path);
void GetFileAbsolutePathA(CBaseStringA& out, const char* path);

// Files of a folder whose names end in extension (e.g. ".bin", case-insensitive), sorted by
// name. Entries are heap CBaseStringA* (names only, or full paths when fullPath is nonzero);
// free them with FreeFileListW. recursive and last are accepted and unused (non-recursive).
// Entries are appended to what list holds; returns the number added (0 for a missing folder).
// A null or empty extension lists every file.
int GetLocalFolderFileListA(const char* folder, int recursive, CPtrListCtrl& list, const char* extension,
                            int fullPath, int last);
void FreeFileListW(CPtrListCtrl& list);
// Replaces the extension of path's last component with ext (".bin" or "bin"; null or empty
// removes it). A leading dot of a name (".profile") is not an extension.
void SetFileExtNameA(CBaseStringA& path, const char* ext);

// Splits text at every character listed in separators. Pieces go into list as heap
// CBaseStringA* (free with FreeStringListA); empty pieces are dropped when skipEmpty is
// nonzero. Returns the number of pieces added.
int DevideStringByCharListA(const char* text, const char* separators, CPtrListCtrl& list, int skipEmpty = 1);
void FreeStringListA(CPtrListCtrl& list);
