#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pelarion::ui {

namespace {

// The screen's logical resolution; 96 when no screen is known.
double dotsPerInchX(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen->logicalDotsPerInchX() : 96.0;
}

double dotsPerInchY(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    return screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

int twipsToPixels(double twips, double dotsPerInch) {
    return static_cast<int>(std::lround(twips * dotsPerInch / kTwipsPerInch));
}

double pixelsToTwips(int pixels, double dotsPerInch) {
    return static_cast<double>(pixels) * kTwipsPerInch / dotsPerInch;
}

int twipsToPixelsX(const QWidget& widget, double twips) {
    return twipsToPixels(twips, dotsPerInchX(widget));
}

int twipsToPixelsY(const QWidget& widget, double twips) {
    return twipsToPixels(twips, dotsPerInchY(widget));
}

double pixelsToTwipsX(const QWidget& widget, int pixels) {
    return pixelsToTwips(pixels, dotsPerInchX(widget));
}

double pixelsToTwipsY(const QWidget& widget, int pixels) {
    return pixelsToTwips(pixels, dotsPerInchY(widget));
}

double logicalDpi(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

QSize twipsSize(double width, double height, double dotsPerInch) {
    return {twipsToPixels(width, dotsPerInch), twipsToPixels(height, dotsPerInch)};
}

QRect twipsRect(double left, double top, double width, double height, double dotsPerInch) {
    return {twipsToPixels(left, dotsPerInch), twipsToPixels(top, dotsPerInch),
            twipsToPixels(width, dotsPerInch), twipsToPixels(height, dotsPerInch)};
}

} // namespace pelarion::ui
