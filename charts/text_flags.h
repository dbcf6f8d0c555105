// Text placement flags of the chart's label and frame-counter drawing (values as the
// classic single-line text-drawing call defines them).
#pragma once

#include <cstdint>

enum eChartTextFlags : int32_t {
    DT_LEFT = 0x0,
    DT_TOP = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x20,
    DT_END_ELLIPSIS = 0x8000,
};
