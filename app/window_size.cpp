#include "window_size.h"

#include <algorithm>
#include <cmath>

namespace mainwnd {

QSize MinimumWindowSize(QSize design)
{
    return QSize(static_cast<int>(std::ceil(design.width() * 0.75)), static_cast<int>(std::ceil(design.height() * 0.75)));
}

QSize FirstWindowSize(QSize design, const QRect& available, const QMargins& frame)
{
    if (design.isEmpty()) return design;
    const int roomWidth = available.width() - frame.left() - frame.right();
    const int roomHeight = available.height() - frame.top() - frame.bottom();
    const double f = std::min({1.0, static_cast<double>(roomWidth) / design.width(), static_cast<double>(roomHeight) / design.height()});
    const QSize minimum = MinimumWindowSize(design);
    return QSize(std::max(minimum.width(), static_cast<int>(std::floor(design.width() * f))),
                 std::max(minimum.height(), static_cast<int>(std::floor(design.height() * f))));
}

}  // namespace mainwnd
