/*
 * Converts between twips and pixels, each axis by its own dpi, which comes from the test override,
 * the primary screen or, with no screen, 96. The point, size and rectangle forms build on the
 * single-value ones.
 */
#include "platform/sys/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
double fixedDpi = 0;

double dpiX()
{
    if (fixedDpi > 0) return fixedDpi;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}
double dpiY()
{
    if (fixedDpi > 0) return fixedDpi;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
} // namespace

double TwipsPerPixelX() { return 1440.0 / dpiX(); }
double TwipsPerPixelY() { return 1440.0 / dpiY(); }
// lround takes halves away from zero: at 120 dpi, 6 twips are 0.5 pixel and give 1, and -6 give
// -1.
int TwipsToPixelsX(int twips) { return int(std::lround(twips / TwipsPerPixelX())); }
int TwipsToPixelsY(int twips) { return int(std::lround(twips / TwipsPerPixelY())); }
int PixelsToTwipsX(int pixels) { return int(std::lround(pixels * TwipsPerPixelX())); }
int PixelsToTwipsY(int pixels) { return int(std::lround(pixels * TwipsPerPixelY())); }
QSize TwipsToPixels(const QSize& twips) { return {TwipsToPixelsX(twips.width()), TwipsToPixelsY(twips.height())}; }
QPoint TwipsToPixels(const QPoint& twips) { return {TwipsToPixelsX(twips.x()), TwipsToPixelsY(twips.y())}; }
// Position and size are rounded apart: at 96 dpi, left 8 and width 8 give 1 and 1, though 16 twips
// alone also give 1.
QRect TwipsToPixels(const QRect& twips) { return {TwipsToPixels(twips.topLeft()), TwipsToPixels(twips.size())}; }
void SetLogicalDpiForTests(double dpi) { fixedDpi = dpi; }
