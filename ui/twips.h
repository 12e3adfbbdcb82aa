#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

#include <cmath>

// Window geometry is laid out in twips, 1440 to the inch, and converted to pixels with the logical
// resolution of the screen the window is on.

inline double LogicalDpi(const QWidget* widget) {
    const QScreen* screen = widget != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

inline int TwipsToPixels(double twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

inline QSize TwipsSize(double width, double height, double dpi) {
    return {TwipsToPixels(width, dpi), TwipsToPixels(height, dpi)};
}

inline QRect TwipsRect(double left, double top, double width, double height, double dpi) {
    return {TwipsToPixels(left, dpi), TwipsToPixels(top, dpi), TwipsToPixels(width, dpi),
            TwipsToPixels(height, dpi)};
}
