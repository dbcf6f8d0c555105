// Which skin folder the firmware page loads: "Skin/CHS" when the first preferred UI language
// begins with "zh-" (any case: zh-CN, zh-TW), else "Skin/ENG".
#pragma once

#include <string>
#include <vector>

const char* FirmwareSkinFolderFor(const std::vector<std::string>& preferredLanguages);
// The skin file under the skin folder.
constexpr const char* kFirmwareSkinFile = "Download/Download_FW.xml";
// At most this many characters of an image path are kept.
constexpr int kFirmwareImagePathMax = 259;
