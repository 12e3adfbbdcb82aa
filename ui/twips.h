#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pelarion {

// Window geometry is measured in twips: 1440 to the inch, so 15 to a pixel at 96 dots per inch.
inline constexpr double kTwipsPerInch = 1440.0;

// Pixels for a length in twips at the given logical dots per inch, rounded to the nearest pixel.
int TwipsToPixels(double twips, double dotsPerInch);
// Twips for a length in pixels at the given logical dots per inch.
double PixelsToTwips(int pixels, double dotsPerInch);

// The same on the screen that shows the widget: across (X) and down (Y) use that screen's logical
// dots per inch in each direction.
int TwipsToPixelsX(const QWidget& widget, double twips);
int TwipsToPixelsY(const QWidget& widget, double twips);
double PixelsToTwipsX(const QWidget& widget, int pixels);
double PixelsToTwipsY(const QWidget& widget, int pixels);

// Logical dots per inch of the widget's screen (the primary screen for none; 96 without a screen).
double LogicalDpi(const QWidget* widget);
// A size and a rectangle given in twips, in pixels.
QSize TwipsSize(double width, double height, double dotsPerInch);
QRect TwipsRect(double left, double top, double width, double height, double dotsPerInch);

} // namespace pelarion
