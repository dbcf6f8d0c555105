// One axis of a waveform window: label values, decimals, folding into a wrap-around range,
// custom labels, label rectangles and placement flags. The window clears the axis area and
// decides when to redraw; drawing (Draw) lives in the widget library.
#pragma once

#include "chart_rect.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

// A point font: size in tenths of a point and a face name.
struct CChartFont {
    int32_t pointTenths = 80;
    std::string face = "黑体";
};

struct CCoordinateLabel {
    int32_t position = 0;  // label index, 0-based
    std::string text;  // shown unchanged
    int32_t flags = -1;  // -1: the position's default flags
};

class CCoordinate {
public:
    // decimals value: as many as the tick values need, up to kMaxTickDecimals.
    static constexpr int32_t kDecimalsForTicks = -2;
    static constexpr int32_t kMaxTickDecimals = 2;

    CCoordinate() = default;
    virtual ~CCoordinate() { ClearLabels(); }

    // Font of pointSize x 10 tenths, text colour (colour reference) and decimals; margin 0,
    // prefix and suffix emptied.
    void SetFont(double pointSize, uint32_t colorRef, int32_t decimals);
    void AddLabel(int32_t position, const std::string& text);
    void ClearLabels() { labels.clear(); }

    // Digits after the decimal point: the decimals field, or chosen from the label step.
    int32_t EffectiveDecimals() const;
    // Value of label i after rounding to the decimals and folding; custom labels not applied.
    double LabelValue(int32_t i) const;
    // Text of label i: a custom label's text, else prefix + number + suffix.
    std::string LabelText(int32_t i) const;
    // Cell of label i within the area and its placement flags (always including
    // DT_SINGLELINE | DT_END_ELLIPSIS), for a vertical or a horizontal axis.
    ChartRect LabelRect(int32_t i, bool verticalAxis) const;
    int32_t LabelFlags(int32_t i, bool verticalAxis) const;
    ChartRect LabelRect(int32_t i) const { return LabelRect(i, vertical != 0); }
    int32_t LabelFlags(int32_t i) const { return LabelFlags(i, vertical != 0); }

    // The labels onto the area; the caller has selected font and colour.
    void Draw(QPainter* dc) const;

    int32_t vertical = 0;
    int32_t alignment = 0;  // 0 near edge, 1 centred, 2 far edge
    int32_t labelCount = 5;
    double minimum = -32768.0;
    double maximum = 32768.0;
    double wrapLow = 0.0;
    double wrapHigh = 0.0;
    double wrapPeriod = -1.0;  // <= 0: no folding
    ChartRect area;
    CChartFont font;
    uint32_t textColorRef = 0x00000000;  // colour reference form
    int32_t margin = 0;
    int32_t decimals = -1;  // -1: from the label step; kDecimalsForTicks: what the ticks need
    std::string prefix;
    std::string suffix;
    // Unit of the axis (such as "m"), shown after the far end's computed label; kept by SetFont.
    std::string unit;
    std::vector<CCoordinateLabel> labels;

private:
    double Step() const;
    const CCoordinateLabel* FindLabel(int32_t i) const;
};
