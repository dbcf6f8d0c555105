// What the threshold generation dialog shows: the progress line while it runs and the styled
// result lines when it ends (the disturbed gates as distances from the radar).
#pragma once

#include "resources/ui_language.h"

#include <cstdint>
#include <string>
#include <vector>

// One line of the state text (colours are 0x00BBGGRR, alignment 0 near, 1 centre, 2 far).
struct SensingTextLine {
    std::string text;  // UTF-8, may end in "\r\n"
    int points = 16;
    uint32_t colour = 0;
    int weight = 400;
    int alignment = 1;
};

constexpr uint32_t kSensingColourGreen = 0x008000;
constexpr uint32_t kSensingColourBlue = 0xFF0000;
constexpr uint32_t kSensingColourRed = 0x0000FF;
constexpr uint32_t kSensingColourFailed = 0x241CED;

// "0.0,1.4" for mask 0x0005 at 0.7 m a gate: gate g x resolution, "%.1f", joined by ",".
std::string DisturbedGateDistances(uint16_t mask, double rangeResolution);
// 10355 "Generate progress: %3d%%".
std::string SensingProgressText(int progress, UiLanguage language);
// The result lines. success: the module reported success; resultStatus: status of the result
// command (0 when it was not sent); mask: the disturbance gates.
std::vector<SensingTextLine> SensingResultLines(bool success, uint16_t resultStatus, uint16_t mask,
                                                double rangeResolution, UiLanguage language);
// True for the library's own codes (no answer, write failed, ...), which say nothing about
// the module's measurement.
bool IsLibraryStatus(uint16_t status);
