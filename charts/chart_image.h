// Bitmap helpers the waveform window needs: scaling the background picture, a grey copy and
// fitting a font size to a box, over QImage. The executable links the exported imaging
// library whole-archive and CMake refuses a second, plain link of it through this library,
// so the chart keeps these small equivalents of its own.
#pragma once

#include <QImage>
#include <QString>

class QPainter;

// Scaled copy of src: mode 0 stretches to w x h; modes 1 ... 4 scale the whole picture by
// min(rx, ry), max(rx, ry), rx or ry (rx = w / sw, ry = h / sh), sides truncated. The copy
// starts filled with the ARGB background colour. Null for a null source, w or h <= 0, or
// an unknown mode.
QImage ChartResizeImage(const QImage& src, int w, int h, int mode, uint32_t backgroundArgb);

// Grey copy: Y = (77 R + 150 G + 29 B) >> 8 into all three channels, alpha kept.
QImage ChartGrayImage(const QImage& src);

// Largest point size, counting down by 1 from startSize, at which text fits boxWidth x
// boxHeight in the face and style (QFont::Weight) with the given alignment flags; 0 when
// nothing fits. paintDevice supplies the resolution (may be null: 96 dpi).
int ChartCalcFontSize(QPaintDevice* paintDevice, const QString& text, int boxWidth, int boxHeight, const QString& face,
                      int startSize, int style, int alignFlags);
