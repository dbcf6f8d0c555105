#include "capture_stats_json.h"

#include "device/common/json_text.h"

#include <cmath>
#include <cstdio>

namespace {

// each must return finished JSON text, as it is inserted unchanged; an empty container gives "[]".
template <typename T, typename F>
std::string Array(const T& values, F&& each)
{
    std::string j = "[";
    bool first = true;
    for (const auto& v : values) {
        if (!first) j += ",";
        first = false;
        j += each(v);
    }
    return j + "]";
}

std::string Kind(const EnergyKindStats& k, size_t levels)
{
    auto num = [](double v) { return JsonNumber(v); };
    auto field = [&](auto get) {
        std::string j = "[";
        for (int g = 0; g < kStatsGates; ++g) j += (g ? "," : "") + get(k.gates[g]);
        return j + "]";
    };
    std::string q = "[";
    for (size_t i = 0; i < levels; ++i) {
        if (i) q += ",";
        q += field([&](const GateEnergyStats& s) { return num(s.quantiles[i]); });
    }
    q += "]";
    return "{\"max\":" + field([&](const GateEnergyStats& s) { return num(s.max); }) +
           ",\"mean\":" + field([&](const GateEnergyStats& s) { return num(s.mean); }) + ",\"q\":" + q +
           ",\"above\":" + field([](const GateEnergyStats& s) { return std::to_string(s.above); }) +
           ",\"threshold\":" + Array(k.thresholdDb, num) + "}";
}

}  // namespace

std::string CaptureStatsJson(const CaptureStatsResult& s)
{
    const char* names[] = {"none", "moving", "motionless", "both", "other"};
    std::string reports = "{", seconds = "{";
    for (size_t i = 0; i < s.presence.reports.size(); ++i) {
        reports += std::string(i ? "," : "") + "\"" + names[i] + "\":" + std::to_string(s.presence.reports[i]);
        seconds += std::string(i ? "," : "") + "\"" + names[i] + "\":" + JsonNumber(s.presence.seconds[i]);
    }
    reports += "}";
    seconds += "}";
    return "{\"records\":" + std::to_string(s.records) + ",\"fps\":" + JsonNumber(s.framesPerSecond) +
           ",\"quantile_levels\":" +
           Array(s.quantileLevels, [](double v) {
               char b[32];
               std::snprintf(b, sizeof b, "%g", v);
               return std::string(b);
           }) +
           ",\"quantiles_exact\":" + (s.quantilesExact ? "true" : "false") + ",\"moving\":" + Kind(s.moving, s.quantileLevels.size()) + ",\"motionless\":" + Kind(s.motionless, s.quantileLevels.size()) + ",\"presence\":{\"reports\":" + reports + ",\"seconds\":" + seconds + ",\"detections\":" + std::to_string(s.presence.detections) + ",\"range_histogram\":" + Array(s.presence.rangeHistogram, [](uint64_t v) { return std::to_string(v); }) + "}}";
}
