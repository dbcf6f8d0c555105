/*
 * Places the lines by computing one gap for the whole block, then moving a running y down by each
 * height plus that gap.
 */
#include "color_static_layout.h"

#include <algorithm>
#include <numeric>

std::vector<double> ColorStaticLineTops(const std::vector<double>& heights, double top, double height, int lineAlignment,
                                        double spacing)
{
    std::vector<double> tops;
    if (heights.empty()) return tops;
    const double sum = std::accumulate(heights.begin(), heights.end(), 0.0);
    const double n = static_cast<double>(heights.size());
    // Two lines of 10 in a height of 50 get gap 30 / 3 = 10, so far alignment starts at top + 20.
    const double gap = spacing > 0 ? spacing : std::max(0.0, (height - sum) / (n + 1));
    double y = top;
    if (lineAlignment == 1) y = top + gap;
    else if (lineAlignment == 2) y = top + height - sum - (n - 1) * gap;
    y = std::max(y, 0.0);
    for (double h : heights) {
        tops.push_back(y);
        y += h + gap;
    }
    return tops;
}
