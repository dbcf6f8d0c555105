// Operating-system queries behind the serial port list's access marks and stable names, one
// implementation per platform (serial_access_posix.cpp, serial_access_win.cpp). Paths are UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace hxplat {

// udev's stable names: (device path the link resolves to, link path) for every entry of
// /dev/serial/by-id. Empty where the system has none.
std::vector<std::pair<std::string, std::string>> StableSerialLinks();
// False only when the device exists and this user may not open it for reading and writing.
bool MayOpenDevice(const std::string& path);
// The name of the group that owns the device, or empty when unknown.
std::string DeviceGroupName(const std::string& path);

}  // namespace hxplat
