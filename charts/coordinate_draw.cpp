// Label drawing of CCoordinate; the caller has selected font, colour and background mode.
#include "coordinate.h"

#include "chart_text.h"

#include <QPainter>

void CCoordinate::Draw(QPainter* dc, bool verticalAxis) const
{
    if (!dc) return;
    for (int32_t i = 0; i < labelCount; ++i)
        ChartDrawText(dc, LabelRect(i, verticalAxis), QString::fromStdString(LabelText(i)), LabelFlags(i, verticalAxis));
}

void CCoordinate::DrawOnFill(QPainter* dc, CChartLabelGlyphs& glyphs, uint32_t fill) const
{
    if (!dc) return;
    const bool verticalAxis = vertical != 0;
    for (int32_t i = 0; i < labelCount; ++i)
        ChartDrawTextOnFill(dc, LabelRect(i, verticalAxis), QString::fromStdString(LabelText(i)), LabelFlags(i, verticalAxis), glyphs, fill);
}

void CCoordinate::DrawHorizontal(QPainter* dc) const { Draw(dc, false); }
void CCoordinate::DrawVertical(QPainter* dc) const { Draw(dc, true); }
