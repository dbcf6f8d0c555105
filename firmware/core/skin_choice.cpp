/*
 * Picks the skin folder from the first language alone: an empty list, or "zh" without its hyphen,
 * gives Skin/ENG.
 */
#include "skin_choice.h"

const char* FirmwareSkinFolderFor(const std::vector<std::string>& preferredLanguages)
{
    if (!preferredLanguages.empty()) {
        const std::string& first = preferredLanguages.front();
        if (first.size() >= 3 && (first[0] == 'z' || first[0] == 'Z') && (first[1] == 'h' || first[1] == 'H') &&
            first[2] == '-')
            return "Skin/CHS";
    }
    return "Skin/ENG";
}
