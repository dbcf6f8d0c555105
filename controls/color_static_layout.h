// Vertical placement of the text lines of a colour static (Qt-free).
#pragma once

#include <vector>

// Tops of lines with the given heights inside a layout box [top, top + height).
// spacing > 0: that many pixels between lines; otherwise the free height is spread evenly:
// gap = (height - sum) / (lines + 1), at least 0. lineAlignment 0 near (first top = top),
// 1 centre (top + gap), 2 far (bottom - sum - (lines - 1) x gap); never above 0.
std::vector<double> ColorStaticLineTops(const std::vector<double>& heights, double top, double height, int lineAlignment,
                                        double spacing);
