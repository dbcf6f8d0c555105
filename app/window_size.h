// The main window's sizes: the smallest at which every text still reads, and the first size,
// the design size shrunk (both sides by one factor) to the screen's available area.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace mainwnd {

// Three quarters of the design size: the interface font scaled with it stays at about 7 pt.
QSize MinimumWindowSize(QSize design);
// The design size when it fits in available with the window frame around it; else shrunk by
// one factor until it does, but never below MinimumWindowSize.
QSize FirstWindowSize(QSize design, const QRect& available, const QMargins& frame);

}  // namespace mainwnd
