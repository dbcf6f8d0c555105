#include "param_file.h"

#include "param_fields.h"

#include "device/common/base_string.h"
#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

// The pattern must hold exactly one %d. The longest name in use, MotionlessHoldGate15Threshold,
// has 29 characters; one beyond 39 would be cut without notice.
std::string GateName(const char* pattern, int gate)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, pattern, gate);
    return buf;
}

// Reading and writing share these names, so a change here also stops older files from being read.
// ParamFields spells the same names, which lets ParamReadReport::present select fields there.
constexpr const char* kTrigger = "TriggerGate%dThreshold";
constexpr const char* kHold = "HoldGate%dThreshold";
constexpr const char* kMotionless = "MotionlessHoldGate%dThreshold";

// dest is untyped, so the compiler cannot check it: type must name the type of the variable it
// points to. An absent attribute counts neither as applied nor as rejected.
void ReadOne(const XMLNode& node, const std::string& name, void* dest, int type, ParamReadReport& report)
{
    switch (node.ReadAttributeValue(name.c_str(), dest, type)) {
    case XMLValueResult::Converted:
        ++report.applied;
        report.present.push_back(name);
        break;
    case XMLValueResult::Unconvertible: report.rejected.push_back(name); break;
    case XMLValueResult::Absent: break;
    }
}

// Name part of a path written with either separator.
std::wstring_view NamePart(std::wstring_view path)
{
    // Accepts both separators on any platform: "C:\cfg/a.xml" gives "a.xml". A path that ends in a
    // separator gives an empty name.
    size_t cut = path.find_last_of(L"/\\");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// Folder part of a path written with either separator ("" when it has none).
std::wstring_view FolderPart(std::wstring_view path)
{
    size_t cut = path.find_last_of(L"/\\");
    if (cut == std::wstring_view::npos) return {};
    return path.substr(0, cut == 0 ? 1 : cut);  // "/x.xml" is in "/"
}

bool IsFolder(const std::string& utf8)
{
    std::error_code ec;
    // With the error code a failed lookup means "no folder" instead of throwing an exception.
    return !utf8.empty() && std::filesystem::is_directory(hxpath::FromUtf8(utf8), ec);
}

}  // namespace

ParamReadReport ReadParams(const XMLNode& node, RadarOperatorConfig& config)
{
    ParamReadReport report;
    // An empty node leaves config alone and gives a report with nothing in it.
    if (node.IsEmpty()) return report;
    ReadOne(node, "RangeResolution", &config.RangeResolution, DIGITAL_TYPE_DOUBLE, report);
    ReadOne(node, "DetectRangeMax", &config.DetectRangeMax, DIGITAL_TYPE_DOUBLE, report);
    // The delay is an unsigned 32-bit integer in the record, unlike its neighbours, so it needs
    // its own type code.
    ReadOne(node, "ObjectDisappearDelayTime", &config.ObjectDisappearDelayTime, DIGITAL_TYPE_UINT32, report);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        ReadOne(node, GateName(kTrigger, g), &config.TriggerGateThreshold[g], DIGITAL_TYPE_DOUBLE, report);
        ReadOne(node, GateName(kHold, g), &config.HoldGateThreshold[g], DIGITAL_TYPE_DOUBLE, report);
        ReadOne(node, GateName(kMotionless, g), &config.MotionlessHoldGateThreshold[g], DIGITAL_TYPE_DOUBLE, report);
    }
    return report;
}

void WriteParams(XMLNode& node, const RadarOperatorConfig& config)
{
    // A value that is not finite keeps the attribute's text: reading refuses "nan" and "inf".
    const auto set = [&node](const std::string& name, double v, const char* format) {
        if (std::isfinite(v)) node.SetAttribute(name.c_str(), v, format);
    };
    set("RangeResolution", config.RangeResolution, "%.1f");
    set("DetectRangeMax", config.DetectRangeMax, "%.1f");
    node.SetAttribute("ObjectDisappearDelayTime", static_cast<int64_t>(config.ObjectDisappearDelayTime));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) set(GateName(kTrigger, g), config.TriggerGateThreshold[g], "%.2f");
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) set(GateName(kHold, g), config.HoldGateThreshold[g], "%.2f");
    for (int g = 0; g < RADAR_GATE_COUNT; ++g)
        set(GateName(kMotionless, g), config.MotionlessHoldGateThreshold[g], "%.2f");
}

ParamReadReport ReadParamSetting(XMLNode appConfig, RadarOperatorConfig& config)
{
    // Even reading can change the settings document: the element is added when it does not exist
    // yet.
    return ReadParams(appConfig.GetOrCreateChild(PARAM_SETTING_ELEMENT), config);
}

void WriteParamSetting(XMLNode appConfig, const RadarOperatorConfig& config)
{
    XMLNode element = appConfig.GetOrCreateChild(PARAM_SETTING_ELEMENT);
    WriteParams(element, config);
}

ParamFileResult LoadParamFile(const wchar_t* path, RadarOperatorConfig& config, ParamReadReport* report)
{
    XMLParser file;
    // Each failure returns before config is touched, so the caller's values survive a bad file.
    switch (file.Load(path)) {
    case XMLLoadResult::Ok: break;
    case XMLLoadResult::Missing: return ParamFileResult::Missing;
    case XMLLoadResult::Unreadable: return ParamFileResult::Unreadable;
    case XMLLoadResult::TooLarge: return ParamFileResult::TooLarge;
    // A half-parsed file would apply half a parameter set: take nothing from it.
    case XMLLoadResult::Malformed: return ParamFileResult::Malformed;
    }
    XMLNode element = file.GetDocument().FindChild(RADAR_PARAM_ELEMENT);
    if (element.IsEmpty()) return ParamFileResult::NoElement;
    ParamReadReport r = ReadParams(element, config);
    // The caller's report is replaced only on success; after a failure it still holds whatever it
    // held before.
    if (report) *report = std::move(r);
    return ParamFileResult::Ok;
}

ParamFileResult SaveParamFile(const wchar_t* path, const RadarOperatorConfig& config, std::string* error, bool replace)
{
    // Written as "nan" or "inf", a value would make the file one that loading refuses.
    const std::string nonFinite = NonFiniteParam(config);
    if (!nonFinite.empty()) {
        if (error) *error = nonFinite + " is not a finite number; nothing written";
        return ParamFileResult::WriteFailed;
    }
    XMLParser file;
    // Keep an existing file's other content. An unparsable file (the user confirmed the
    // overwrite) is replaced by a fresh document rather than by a fragment of itself.
    XMLLoadResult loaded = replace ? XMLLoadResult::Missing : file.Load(path);
    bool keep = loaded == XMLLoadResult::Ok;
    if (!keep) file.LoadFromMemory(nullptr, 0);
    XMLNode element = file.GetDocument().GetOrCreateChild(RADAR_PARAM_ELEMENT);
    WriteParams(element, config);
    if (keep && file.Modified == 0) return ParamFileResult::Unchanged;
    if (!file.Save(path)) {
        if (error) *error = file.GetLastError();
        return ParamFileResult::WriteFailed;
    }
    return ParamFileResult::Ok;
}

std::wstring GetParamFileStartPath(const XMLNode& appConfig)
{
    std::wstring name = Utf8ToWide(RADAR_PARAM_DEFAULT_FILE);
    if (const char* stored = appConfig.GetAttribute("RadarConfigFile")) {
        std::wstring wide = Utf8ToWide(stored);
        std::wstring_view part = NamePart(wide);
        // "." and ".." name folders, not files, so they leave the default name in place. The
        // assignment copies the text, which matters because part points into wide and wide ends
        // with this block.
        if (!part.empty() && part != L"." && part != L"..") name = part;
    }
    CBaseStringW folder;
    const char* last = appConfig.GetAttribute("RadarConfigFolder");
    // A stored folder may have been removed or renamed since; the program's own folder then takes
    // its place.
    if (last && IsFolder(last)) folder = Utf8ToWide(last).c_str();
    else GetProgramPathW(0, folder);
    CBaseStringW path;
    CombinePathNameW(path, folder.GetString(), name.c_str());
    return path.str();
}

void StoreParamFileName(XMLNode appConfig, const wchar_t* path)
{
    if (!path) return;
    std::wstring cut(path, std::min<size_t>(std::wcslen(path), 259));
    std::wstring name(NamePart(cut));
    appConfig.SetAttribute("RadarConfigFile", WideToUtf8(name).c_str());
    // The folder of the whole path (the cut applies to the stored name only).
    const std::wstring folder(FolderPart(path));
    // A bare name such as "a.xml" has no folder part, so the folder stored earlier stays.
    // "C:\cfg\a.xml" stores "a.xml" and "C:\cfg".
    if (!folder.empty()) appConfig.SetAttribute("RadarConfigFolder", WideToUtf8(folder).c_str());
}
