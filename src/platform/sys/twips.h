#pragma once
// The one rule for twips, the unit of the program's sizes and positions: 1440 twips to the
// logical inch, that is 15 twips per pixel at 96 dpi, scaled by the screen's logical dpi
// (a 120-dpi screen has 12 twips per pixel). Pixels are rounded to the nearest whole one.
#include <QPoint>
#include <QRect>
#include <QSize>

// Twips per pixel horizontally and vertically, for the primary screen.
double TwipsPerPixelX();
double TwipsPerPixelY();
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);
QSize TwipsToPixels(const QSize& twips);
QPoint TwipsToPixels(const QPoint& twips);
QRect TwipsToPixels(const QRect& twips);
// Fixes the logical dpi used above (0: back to the screen's). For tests.
void SetLogicalDpiForTests(double dpi);
