#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pelarion {

namespace {

// The screen's logical resolution; 96 when no screen is known.
double DotsPerInchX(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

double DotsPerInchY(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

int TwipsToPixels(double twips, double dotsPerInch) {
    return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

double PixelsToTwips(int pixels, double dotsPerInch) {
    return static_cast<double>(pixels) * kTwipsPerInch / dotsPerInch;
}

int TwipsToPixelsX(const QWidget& widget, double twips) {
    return TwipsToPixels(twips, DotsPerInchX(widget));
}

int TwipsToPixelsY(const QWidget& widget, double twips) {
    return TwipsToPixels(twips, DotsPerInchY(widget));
}

double PixelsToTwipsX(const QWidget& widget, int pixels) {
    return PixelsToTwips(pixels, DotsPerInchX(widget));
}

double PixelsToTwipsY(const QWidget& widget, int pixels) {
    return PixelsToTwips(pixels, DotsPerInchY(widget));
}

double LogicalDpi(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

QSize TwipsSize(double width, double height, double dotsPerInch) {
    return {TwipsToPixels(width, dotsPerInch), TwipsToPixels(height, dotsPerInch)};
}

QRect TwipsRect(double left, double top, double width, double height, double dotsPerInch) {
    return {TwipsToPixels(left, dotsPerInch), TwipsToPixels(top, dotsPerInch),
            TwipsToPixels(width, dotsPerInch), TwipsToPixels(height, dotsPerInch)};
}

} // namespace pelarion
