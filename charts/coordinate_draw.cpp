// Label drawing of CCoordinate; the caller has selected font and colour and filled the area.
#include "coordinate.h"

#include "chart_text.h"

#include <QPainter>

void CCoordinate::DrawOnFill(QPainter* dc, CChartLabelGlyphs& glyphs, uint32_t fill) const
{
    if (!dc) return;
    const bool verticalAxis = vertical != 0;
    for (int32_t i = 0; i < labelCount; ++i)
        ChartDrawTextOnFill(dc, LabelRect(i, verticalAxis), QString::fromStdString(LabelText(i)), LabelFlags(i, verticalAxis), glyphs, fill);
}
