// The capture page's settings: the DataProcess element under AppConfig.
#pragma once

#include "capture_series.h"
#include "params/core/radar_nominal.h"
#include "device/appdata/xml_parser.h"

#include <cstdint>
#include <string>

constexpr int64_t CAPTURE_SLICE_MIN_S = 10;
constexpr int64_t CAPTURE_SLICE_MAX_S = 86400;
// The highest nominal rate the page takes (the module reports 7 a second): a day's slice at
// it is what the series may hold (CAPTURE_MAX_RECORDS).
constexpr double CAPTURE_MAX_FPS = 20.0;
static_assert(CAPTURE_SLICE_MAX_S * CAPTURE_MAX_FPS == CAPTURE_MAX_RECORDS);

struct CaptureChartSettings {
    uint32_t activeColor = 0xFF000000u;
    uint32_t inactiveColor = 0xFFC3C3C3u;
    int64_t autoScale = 0;
    int64_t displayMin = 0;
    int64_t displayMax = 100;
    int64_t lineWidth = 5;
};

struct CaptureSettings {
    double fps = kNominalReportsPerSecond;
    int64_t sliceSeconds = 20;
    std::string savePath;  // absolute
    std::string loadPath;  // the capture file loaded last (absolute; empty: none yet)
    // Motion (4020), motionless (4021) and distance (4022) charts; the distance chart keeps
    // only its colours and line width.
    CaptureChartSettings charts[3];
};

// Reads DataProcess (created when missing). A rate that is not a positive number of at most
// CAPTURE_MAX_FPS falls back to 7.0 (a zero rate would make slices of no records, a huge one
// series of gigabytes); a slice duration outside 10 ... 86400 s is corrected to the nearer
// limit; the save path defaults to the program folder joined with "CaptureData". The paths
// are kept relative to the program folder (SaveFilePath, LoadFilePath).
void ReadCaptureSettings(XMLNode appConfig, CaptureSettings* s);
void WriteCaptureSettings(XMLNode appConfig, const CaptureSettings& s);

// The slice duration held to CAPTURE_SLICE_MIN_S ... CAPTURE_SLICE_MAX_S.
int64_t ClampCaptureSlice(int64_t sliceSeconds);
// Records per slice: nearest(seconds x fps), 0 when that is not a positive number, at most
// CAPTURE_MAX_RECORDS.
int32_t CaptureCapacity(int64_t sliceSeconds, double fps);
// nearest(fps x 141 x 3600): bytes an hour of reports takes.
uint64_t CaptureBytesPerHour(double fps);
