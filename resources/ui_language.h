// The process-wide preferred UI language list and the resource language it selects.
#pragma once

#include <string>
#include <vector>

enum class UiLanguage { English = 1033,
                        Chinese = 2052 };

// Locale names in order of preference, e.g. {"zh-CN"} or {"en-US"}.
void SetProcessPreferredUILanguages(const std::vector<std::string>& languages);
std::vector<std::string> GetProcessPreferredUILanguages();
// Chinese when the first preferred entry starts with "zh-" (letter case ignored), English
// otherwise.
UiLanguage CurrentUiLanguage();
