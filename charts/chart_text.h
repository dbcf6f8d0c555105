// Single-line text placement by text flags (DT_*), and the chart's font lookups.
#pragma once

#include "chart_rect.h"
#include "coordinate.h"

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;

// Draws text into r with DT_* placement bits; DT_END_ELLIPSIS elides text that does not fit.
void ChartDrawText(QPainter* dc, const ChartRect& r, const QString& text, int32_t flags);

// Where the interface face "黑体" is not installed, Qt is told to substitute a CJK sans
// face for it (SimHei, Noto Sans CJK SC, ...), so Chinese texts keep their glyphs; with none
// of those the generic sans-serif family takes over. Idempotent, needs the application.
void ChartInstallFaceFallback();

// The face, or the generic sans-serif family when the face is not installed.
QFont ChartFont(const QString& face, double pointSize, int weight = QFont::Normal);
QFont ChartFont(const CChartFont& font);

// Colour reference (0x00BBGGRR) as an opaque colour.
QColor ColorRefToQColor(uint32_t colorRef);
