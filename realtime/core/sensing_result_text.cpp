#include "sensing_result_text.h"

#include "resources/string_table.h"

#include <cstdio>

namespace {
template <typename... Args>
std::string Format(const char* fmt, Args... args)
{
    // The first pass only measures. The buffer gets one extra byte for the terminator, which the
    // final resize drops; an error or an empty text gives an empty string.
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, args...);
    s.resize(static_cast<size_t>(n));
    return s;
}
}  // namespace

std::string DisturbedGateDistances(uint16_t mask, double rangeResolution)
{
    std::string list;
    for (int g = 0; g < 16; ++g) {
        // Bit g stands for gate g: mask 0x0012 at 0.5 m a gate gives "0.5,2.0".
        if (!(mask & (1u << g))) continue;
        list += Format(list.empty() ? "%.1f" : ",%.1f", g * rangeResolution);
    }
    return list;
}

std::string SensingProgressText(int progress, UiLanguage language)
{
    return Format(LoadStringUtf8(strid::kGenerateProgress, language), progress);
}

bool IsLibraryStatus(uint16_t status) { return status >= 0xA001 && status <= 0xA005; }

std::vector<SensingTextLine> SensingResultLines(bool success, uint16_t resultStatus, uint16_t mask,
                                                double rangeResolution, UiLanguage language)
{
    std::vector<SensingTextLine> lines;
    if (success) {
        lines.push_back({LoadStringUtf8(strid::kSuccessfullyGenerated, language), mask ? 12 : 16, kSensingColourGreen, 700, 1});
        if (mask) {
            const std::string list = DisturbedGateDistances(mask, rangeResolution);
            lines.push_back({Format(LoadStringUtf8(strid::kWhenGeneratingThresholdsThereIs, language), list.c_str()), 12, kSensingColourBlue, 400, 0});
        }
    } else if (resultStatus != 0 && !IsLibraryStatus(resultStatus)) {
        // The module finished measuring and refused the result: its supply was disturbed.
        lines.push_back({LoadStringUtf8(strid::kPowerInterferenceDetectedDuringGeneration, language), 16, kSensingColourRed, 700, 1});
    } else {
        lines.push_back({LoadStringUtf8(strid::kGenerateFailed, language), 16, kSensingColourFailed, 700, 1});
    }
    return lines;
}
