#include "capture_settings.h"

#include "device/common/file_utils.h"
#include "device/common/value_text.h"

#include "device/common/dbg_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kElement = "DataProcess";
constexpr const char* kChartPrefix[3] = {"MotionWaveWnd_", "MotionlessWaveWnd_", "DistanceWaveWnd_"};

// Key(0, "ActiveColor") gives "MotionWaveWnd_ActiveColor".
std::string Key(int chart, const char* name) { return std::string(kChartPrefix[chart]) + name; }

// Reads into a copy, so a missing or malformed attribute leaves *dest at its default.
template <typename T>
void ReadValue(const XMLNode& node, const std::string& key, T* dest, int type)
{
    T v = *dest;
    if (node.ReadAttributeValue(key.c_str(), &v, type) == XMLValueResult::Converted) *dest = v;
}

void ReadColor(const XMLNode& node, const std::string& key, uint32_t* dest) { ReadValue(node, key, dest, DIGITAL_TYPE_UINT32); }

// The field has 64 bits but the attribute is converted as 32, so it needs a local of the matching
// size.
void ReadInt(const XMLNode& node, const std::string& key, int64_t* dest)
{
    int32_t v = 0;
    if (node.ReadAttributeValue(key.c_str(), &v, DIGITAL_TYPE_INT32) == XMLValueResult::Converted) *dest = v;
}

}  // namespace

void ReadCaptureSettings(XMLNode appConfig, CaptureSettings* s)
{
    XMLNode node = appConfig.GetOrCreateChild(kElement);
    double fps = s->fps;
    if (node.ReadAttributeValue("RadarDataFPS", &fps, DIGITAL_TYPE_DOUBLE) == XMLValueResult::Converted) s->fps = fps;
    if (!(s->fps > 0.0 && s->fps <= CAPTURE_MAX_FPS)) {
        DbgOutputA(2, "DataProcess RadarDataFPS %g is not a usable frame rate; %.1f is used.\r\n", s->fps, kNominalReportsPerSecond);
        s->fps = kNominalReportsPerSecond;
    }
    ReadInt(node, "ScanTime", &s->sliceSeconds);
    s->sliceSeconds = ClampCaptureSlice(s->sliceSeconds);
    if (const char* path = node.GetAttribute("SaveFilePath"); path && *path) {
        CBaseStringA absolute;
        GetFileAbsolutePathA(absolute, std::string(path).substr(0, 259).c_str());
        s->savePath = absolute.str();
    } else {
        CBaseStringA program;
        GetProgramPathA(0, program);
        CBaseStringA joined;
        CombinePathNameA(joined, program.GetString(), "CaptureData");
        s->savePath = joined.str();
    }
    if (const char* path = node.GetAttribute("LoadFilePath"); path && *path) {
        CBaseStringA absolute;
        GetFileAbsolutePathA(absolute, std::string(path).substr(0, 259).c_str());
        s->loadPath = absolute.str();
    }
    for (int c = 0; c < 3; ++c) {
        CaptureChartSettings& cs = s->charts[c];
        ReadColor(node, Key(c, "ActiveColor"), &cs.activeColor);
        ReadColor(node, Key(c, "InactiveColor"), &cs.inactiveColor);
        if (c < 2) {
            ReadInt(node, Key(c, "ValueAutoScale"), &cs.autoScale);
            ReadInt(node, Key(c, "ValueDisplayMin"), &cs.displayMin);
            ReadInt(node, Key(c, "ValueDisplayMax"), &cs.displayMax);
        }
        ReadInt(node, Key(c, "WaveLineWidth"), &cs.lineWidth);
    }
}

void WriteCaptureSettings(XMLNode appConfig, const CaptureSettings& s)
{
    XMLNode node = appConfig.GetOrCreateChild(kElement);
    // The format gives six decimals, so 7.0 is stored as 7.000000.
    node.SetAttribute("RadarDataFPS", s.fps, "%f");
    node.SetAttribute("ScanTime", s.sliceSeconds);
    CBaseStringA relative;
    GetFileRelativePathA(relative, s.savePath.c_str());
    node.SetAttribute("SaveFilePath", relative.GetString());
    // With no file loaded the attribute is left untouched, not written empty.
    if (!s.loadPath.empty()) {
        CBaseStringA load;
        GetFileRelativePathA(load, s.loadPath.c_str());
        node.SetAttribute("LoadFilePath", load.GetString());
    }
    for (int c = 0; c < 3; ++c) {
        const CaptureChartSettings& cs = s.charts[c];
        node.SetAttribute(Key(c, "ActiveColor").c_str(), cs.activeColor);
        node.SetAttribute(Key(c, "InactiveColor").c_str(), cs.inactiveColor);
        if (c < 2) {
            node.SetAttribute(Key(c, "ValueAutoScale").c_str(), cs.autoScale);
            node.SetAttribute(Key(c, "ValueDisplayMin").c_str(), cs.displayMin);
            node.SetAttribute(Key(c, "ValueDisplayMax").c_str(), cs.displayMax);
        }
        node.SetAttribute(Key(c, "WaveLineWidth").c_str(), cs.lineWidth);
    }
}

int64_t ClampCaptureSlice(int64_t sliceSeconds) { return std::clamp(sliceSeconds, CAPTURE_SLICE_MIN_S, CAPTURE_SLICE_MAX_S); }

int32_t CaptureCapacity(int64_t sliceSeconds, double fps)
{
    // 20 s at 7.0 gives 140 records; 11 s at 7.5 gives 82.5, rounded to 83.
    const double v = std::round(static_cast<double>(sliceSeconds) * fps);  // halves away from zero
    // The negated test also sends NaN to 0.
    if (!(v >= 1.0)) return 0;
    // The limit is tested on the double, because converting a value too large for int32_t is
    // undefined.
    return v >= CAPTURE_MAX_RECORDS ? CAPTURE_MAX_RECORDS : static_cast<int32_t>(v);
}

uint64_t CaptureBytesPerHour(double fps)
{
    // At 7 reports a second this is 3553200 bytes.
    const double v = std::round(fps * 141.0 * 3600.0);
    return v > 0.0 ? static_cast<uint64_t>(v) : 0u;
}
