#include "object_info_settings.h"

#include "device/common/dbg_output.h"
#include "realtime/core/presence_history.h"
#include "device/common/value_text.h"

namespace {

constexpr const char* kElement = "ObjectInfo";

#define HX_OBJECT_INFO_INTS(X)           \
    X(SaveRadarData)                     \
    X(MotionWaveWnd_ValueAutoScale)      \
    X(MotionWaveWnd_ValueDisplayMin)     \
    X(MotionWaveWnd_ValueDisplayMax)     \
    X(MotionWaveWnd_WaveLineWidth)       \
    X(MotionlessWaveWnd_ValueAutoScale)  \
    X(MotionlessWaveWnd_ValueDisplayMin) \
    X(MotionlessWaveWnd_ValueDisplayMax) \
    X(MotionlessWaveWnd_WaveLineWidth)   \
    X(DistanceWaveWnd_WaveLineWidth)

#define HX_OBJECT_INFO_COLOURS(X)      \
    X(MotionWaveWnd_ActiveColor)       \
    X(MotionWaveWnd_InactiveColor)     \
    X(MotionlessWaveWnd_ActiveColor)   \
    X(MotionlessWaveWnd_InactiveColor) \
    X(DistanceWaveWnd_ActiveColor)     \
    X(DistanceWaveWnd_InactiveColor)

}  // namespace

void ReadObjectInfoSettings(XMLNode appConfig, ObjectInfoSettings& s)
{
    if (appConfig.IsEmpty()) return;
    XMLNode node = appConfig.GetOrCreateChild(kElement);
#define X(name) node.ReadAttributeValue(#name, &s.name, DIGITAL_TYPE_INT32);
    HX_OBJECT_INFO_INTS(X)
#undef X
#define X(name) node.ReadAttributeValue(#name, &s.name, DIGITAL_TYPE_UINT32);
    HX_OBJECT_INFO_COLOURS(X)
#undef X
    node.ReadAttributeValue("RadarDataFPS", &s.RadarDataFPS, DIGITAL_TYPE_DOUBLE);
    // ValidRadarDataFps returns the rate to use and reports through the flag whether it replaced
    // the stored one. A stored 0 comes back as 7.0 with the flag set.
    bool corrected = false;
    const double fps = ValidRadarDataFps(s.RadarDataFPS, &corrected);
    if (corrected) {
        // Logged before the assignment below, while s.RadarDataFPS still holds the rejected value.
        DbgOutputA(2, "RadarDataFPS %g is not a usable frame rate; %.1f is used.\r\n", s.RadarDataFPS, fps);
        s.RadarDataFPS = fps;
    }
}

void WriteObjectInfoSettings(XMLNode appConfig, const ObjectInfoSettings& s)
{
    if (appConfig.IsEmpty()) return;
    XMLNode node = appConfig.GetOrCreateChild(kElement);
// The cast picks the signed 64-bit form, so a line width of 5 is stored as decimal 5, while the
// colours below keep their unsigned type and their hexadecimal form.
#define X(name) node.SetAttribute(#name, static_cast<int64_t>(s.name));
    HX_OBJECT_INFO_INTS(X)
#undef X
#define X(name) node.SetAttribute(#name, s.name);
    HX_OBJECT_INFO_COLOURS(X)
#undef X
    node.SetAttribute("RadarDataFPS", s.RadarDataFPS, "%f");
}
