// Screen arithmetic of the realtime page's charts (plot coordinates in pixels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Left edge of the grey overlay over the gates beyond the detection range. The gate charts
// plot gate i at i / 15 of the plot width on an axis from 0 to 15 x resolution, so the
// overlay starts where that axis shows detectRangeMax: L + (R - L) x D / (15 x resolution),
// clamped to the plot. A range at or beyond the last gate gives R (no overlay).
int32_t InactiveOverlayLeft(int32_t left, int32_t right, double detectRangeMax, double rangeResolution);

// Columns [a, b) of the presence shading: runs of columns whose history entry is nonzero.
// Column x (k = x - L) reads entry round(k / ((R - L) / C)), clamped to 0 ... C - 1.
std::vector<std::pair<int32_t, int32_t>> PresenceShadingRuns(const uint8_t* history, size_t capacity, int32_t left,
                                                             int32_t right);

// Points of the range curve left of this x have no data yet and are removed:
// R - (R - L) x n / C, product first, in integers.
int32_t RangeCurveTrimX(int32_t left, int32_t right, size_t count, size_t capacity);

// Seconds before now of range-chart sample g: (C - g) x 60 / C.
inline double RangeSampleAge(int32_t sample, size_t capacity)
{
    return capacity ? (static_cast<double>(capacity) - sample) * 60.0 / static_cast<double>(capacity) : 0.0;
}
