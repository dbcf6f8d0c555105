/*
 * Computes what an axis writes at each label and where. A label's value comes from the step and
 * the number of decimals, is rounded, and is wrapped into a range if a period is set; the text is
 * then built from it. Rectangles and placement flags are worked out separately but fit together,
 * since both treat the first and last labels specially. Labels added by hand override the computed
 * text and, if they carry flags, the placement.
 */
#include "coordinate.h"

#include "chart_math.h"
#include "text_flags.h"

#include <cmath>
#include <cstdio>

// Also resets margin, prefix and suffix, so those must be set after this call. The size is kept in
// tenths of a point: 10.5 becomes 105.
void CCoordinate::SetFont(double pointSize, uint32_t colorRef, int32_t newDecimals)
{
    font.pointTenths = ChartTruncInt(pointSize * 10.0);
    font.face = "黑体";
    textColorRef = colorRef;
    decimals = newDecimals;
    margin = 0;
    prefix.clear();
    suffix.clear();
}

void CCoordinate::AddLabel(int32_t position, const std::string& text)
{
    // Flags of -1 mean that LabelFlags chooses the placement.
    labels.push_back(CCoordinateLabel{position, text, -1});
}

double CCoordinate::Step() const
{
    // Fewer than two labels have no step; such axes are never configured by the tool.
    return labelCount >= 2 ? (maximum - minimum) / (labelCount - 1) : 0.0;
}

int32_t CCoordinate::EffectiveDecimals() const
{
    if (decimals >= 0) return decimals;
    if (decimals == kDecimalsForTicks) {
        // The fewest decimals (up to kMaxTickDecimals) that show every tick value exactly: a
        // range of 0 ... 11.2 in five labels reads 11.2, 8.4, 5.6, 2.8, 0.0, not 11, 8, 6, 3, 0.
        const double g = Step();
        // In that example the step is 2.8: with d = 0 the tick 2.8 is not whole, with d = 1 it
        // scales to 28 and all ticks pass. The tolerance absorbs binary rounding errors.
        for (int32_t d = 0; d < kMaxTickDecimals; ++d) {
            const double scale = std::pow(10.0, d);
            bool exact = true;
            for (int32_t i = 0; i < labelCount && exact; ++i) {
                const double v = (i * g + minimum) * scale;
                exact = std::fabs(v - std::nearbyint(v)) <= 1e-6 * std::max(1.0, std::fabs(v));
            }
            if (exact) return d;
        }
        return kMaxTickDecimals;
    }
    // Other negative settings take just enough decimals to show the step's first significant
    // digit: 0.05 becomes 0.5, then 5, giving 2. A step of 0 runs to the limit of 10.
    int32_t d = 0;
    double h = Step();
    while (d < 10 && std::fabs(h) < 1.0) {
        h *= 10.0;
        ++d;
    }
    return d;
}

const CCoordinateLabel* CCoordinate::FindLabel(int32_t i) const
{
    // If a position was added twice, the earlier label wins.
    for (const auto& label : labels)
        if (label.position == i) return &label;
    return nullptr;
}

double CCoordinate::LabelValue(int32_t i) const
{
    const double g = Step();
    const int32_t d = EffectiveDecimals();
    // Label 0 of a vertical axis is at the top and gets the maximum: for 0 ... 100 in five labels,
    // i = 0 gives 100 and i = 4 gives 0.
    double v = vertical ? (labelCount - i - 1) * g + minimum : i * g + minimum;
    const double scale = std::pow(10.0, d);
    // Rounding comes before wrapping, so the range test sees the value as it will be shown.
    v = ChartNearest(v * scale) / scale;
    if (wrapPeriod > 0.0) {
        const double eps = 1e-16;
        if (v < wrapLow - eps || v > wrapHigh + eps) {
            // Whole periods are removed first, then at most one is added or taken. With period 360
            // and range -180 ... 180, 270 becomes -90, while 540 becomes 180 and stays, as both
            // ends belong to the range.
            v = v - std::trunc(v / wrapPeriod) * wrapPeriod;
            if (v < wrapLow - eps) v += wrapPeriod;
            else if (v > wrapHigh + eps) v -= wrapPeriod;
        }
    }
    return v + 0.0;  // no "-0" labels
}

std::string CCoordinate::LabelText(int32_t i) const
{
    // Text set by hand is used as it is, without prefix, suffix or unit.
    if (const CCoordinateLabel* label = FindLabel(i)) return label->text;
    // Prefix and suffix are literal text, never part of a format string.
    char number[400];
    std::snprintf(number, sizeof number, "%.*f", static_cast<int>(EffectiveDecimals()), LabelValue(i));
    std::string text = prefix + number + suffix;
    // The unit goes with the far end's label: the top of a vertical axis, the right end of a
    // horizontal one.
    if (!unit.empty() && i == (vertical ? 0 : labelCount - 1)) text += " " + unit;
    return text;
}

ChartRect CCoordinate::LabelRect(int32_t i, bool isVertical) const
{
    const int32_t n = labelCount;
    const int32_t origin = isVertical ? area.top : area.left;
    const double length = isVertical ? area.Height() : area.Width();
    // End labels get a share e inside the area, inner ones a span f centred on their tick. For
    // length 100 and five labels, e is 20 and f is 25: label 0 takes 0 ... 20, label 1 takes 13
    // ... 38 and label 4 takes 80 ... 100, so neighbours may overlap. With fewer than two labels
    // both are 0 and the rectangle is empty.
    const double e = n >= 2 ? length / n : 0.0;
    const double f = n >= 2 ? length / (n - 1) : 0.0;
    int32_t from;
    int32_t to;
    if (i == 0) {
        from = origin + ChartNearestInt(0.0);
        to = origin + ChartNearestInt(e);
    } else if (n >= 2 && i == n - 1) {
        from = origin + ChartNearestInt(i * e);
        to = origin + ChartNearestInt((i + 1) * e);
    } else {
        from = origin + ChartNearestInt((i - 0.5) * f);
        to = origin + ChartNearestInt((i + 0.5) * f);
    }
    ChartRect r = area;
    if (isVertical) {
        r.top = from;
        r.bottom = to;
        // The margin moves the edge the text is aligned to; centred text (alignment 1) has none.
        if (alignment == 0) r.left += margin;
        else if (alignment == 2) r.right -= margin;
    } else {
        r.left = from;
        r.right = to;
        if (alignment == 0) r.top += margin;
        else if (alignment == 2) r.bottom -= margin;
    }
    return r;
}

int32_t CCoordinate::LabelFlags(int32_t i, bool isVertical) const
{
    const int32_t base = DT_SINGLELINE | DT_END_ELLIPSIS;
    // A label's own flags replace the computed placement, but the single-line and ellipsis bits
    // are still added.
    if (const CCoordinateLabel* label = FindLabel(i); label && label->flags != -1) return label->flags | base;
    const bool first = i == 0;
    const bool last = labelCount >= 2 && i == labelCount - 1;
    int32_t flags = base;
    if (isVertical) {
        // The end labels are pushed against the ends of the axis, matching their rectangles in
        // LabelRect, and the inner ones are centred on their ticks. Alignment acts across the
        // axis, where 0 adds no bit.
        flags |= first ? DT_TOP : (last ? DT_BOTTOM : DT_VCENTER);
        if (alignment == 1) flags |= DT_CENTER;
        else if (alignment == 2) flags |= DT_RIGHT;
    } else {
        flags |= first ? DT_LEFT : (last ? DT_RIGHT : DT_CENTER);
        if (alignment == 1) flags |= DT_VCENTER;
        else if (alignment == 2) flags |= DT_BOTTOM;
    }
    return flags;
}
