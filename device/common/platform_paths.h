// Operating-system queries behind the file helpers, one implementation per platform
// (platform_paths_posix.cpp, platform_paths_win.cpp). Paths are UTF-8.
#pragma once

#include <ctime>
#include <string>

namespace hxplat {

// Full path of the running executable, or empty when the system cannot tell.
std::string ExecutablePath();
int CurrentProcessId();
// The per-user folder for this program's data ("halvex8k" under the platform's data folder),
// or empty when there is none. Not created here.
std::string UserDataFolder();
// An environment variable's value; empty when unset.
std::string EnvironmentValue(const char* name);
// Local broken-down time of t; false when the conversion fails.
bool LocalTime(std::time_t t, std::tm* out);

}  // namespace hxplat
