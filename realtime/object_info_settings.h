// The realtime page's settings: element ObjectInfo under AppConfig. Read when the page is
// created, written back when it is destroyed.
#pragma once

#include "params/core/radar_nominal.h"
#include "device/appdata/xml_parser.h"

#include <cstdint>

struct ObjectInfoSettings {
    int32_t SaveRadarData = 1;
    double RadarDataFPS = kNominalReportsPerSecond;
    uint32_t MotionWaveWnd_ActiveColor = 0xFF000000;  // plot background, colour-reference form
    uint32_t MotionWaveWnd_InactiveColor = 0xBFC3C3C3;  // overlay, ARGB form
    int32_t MotionWaveWnd_ValueAutoScale = 0;
    int32_t MotionWaveWnd_ValueDisplayMin = 0;
    int32_t MotionWaveWnd_ValueDisplayMax = 100;
    int32_t MotionWaveWnd_WaveLineWidth = 5;
    uint32_t MotionlessWaveWnd_ActiveColor = 0xFF000000;
    uint32_t MotionlessWaveWnd_InactiveColor = 0xBFC3C3C3;
    int32_t MotionlessWaveWnd_ValueAutoScale = 0;
    int32_t MotionlessWaveWnd_ValueDisplayMin = 0;
    int32_t MotionlessWaveWnd_ValueDisplayMax = 100;
    int32_t MotionlessWaveWnd_WaveLineWidth = 5;
    uint32_t DistanceWaveWnd_ActiveColor = 0xFFC3C3C3;  // presence shading, ARGB form
    uint32_t DistanceWaveWnd_InactiveColor = 0xFF000000;  // plot background, colour-reference form
    int32_t DistanceWaveWnd_WaveLineWidth = 5;
};

// Absent, empty or unconvertible keys keep their defaults. A RadarDataFPS that is not a
// usable rate (0, negative, NaN, absurd) becomes 7.0 and a line is logged. An empty
// appConfig reads nothing.
void ReadObjectInfoSettings(XMLNode appConfig, ObjectInfoSettings& s);
// Integers as "%lld", RadarDataFPS as "%f", colours as "0x%08x".
void WriteObjectInfoSettings(XMLNode appConfig, const ObjectInfoSettings& s);
