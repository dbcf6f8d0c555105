// The interface font: face "黑体" (with CJK and sans-serif stand-ins where the face is missing)
// at a size in points converted to pixels for the screen, as the controls' fonts are made.
#pragma once

#include <QFont>

// Rounds a * b / c to the nearest integer, halves away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c);
// Vertical pixels per inch of the primary screen (96 without one).
int ScreenDpiY();
// Pixel height of a font of pt points: MulDiv(pt, dpi, 72).
int PointsToPixels(int pt, int dpi = ScreenDpiY());
// The interface face at pixelHeight pixels and the given weight (400 normal, 700 bold).
QFont InterfaceFont(int pixelHeight, int weight = 400);
