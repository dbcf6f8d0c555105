// Label drawing of CCoordinate; the caller has selected font and colour and filled the area.
#include "coordinate.h"

#include "chart_text.h"

#include <QPainter>

void CCoordinate::Draw(QPainter* dc) const
{
    if (!dc) return;
    const bool verticalAxis = vertical != 0;
    for (int32_t i = 0; i < labelCount; ++i)
        ChartDrawText(dc, LabelRect(i, verticalAxis), QString::fromStdString(LabelText(i)), LabelFlags(i, verticalAxis));
}
