// The folder that holds the program's read-only data (skins, the demo catalogue).
// In a build tree that is the executable's own folder (the build copies Skin/ beside it);
// in an installed tree it is <exe dir>/../share/halvex8k.
#pragma once

#include "base_string.h"

#include <string>

// Nonzero on success; out has no trailing separator. Falls back to the executable's folder
// when neither candidate holds Skin/, so callers report a missing file by its full path.
int GetDataFolderW(CBaseStringW& out);
int GetDataFolderA(CBaseStringA& out);

// The rule itself, for a given executable folder (UTF-8): exeFolder when it holds Skin/,
// else exeFolder/../share/halvex8k when that holds Skin/, else exeFolder.
std::string DataFolderForExecutableFolder(const std::string& exeFolder);
