#if defined(_WIN32)
#include "serial_access_platform.h"

namespace hxplat {

// Windows has no stable-name links and no device groups: access failures are a port held by
// another program, which the open's own error names.
std::vector<std::pair<std::string, std::string>> StableSerialLinks() { return {}; }
bool MayOpenDevice(const std::string&) { return true; }
std::string DeviceGroupName(const std::string&) { return {}; }

}  // namespace hxplat
#endif
