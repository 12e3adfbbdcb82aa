#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pelarion::ui {

// Window geometry is measured in twips: 1440 to the inch, so 15 to a pixel at 96 dots per inch.
inline constexpr double kTwipsPerInch = 1440.0;

// Pixels for a length in twips at the given logical dots per inch, rounded to the nearest pixel.
int twipsToPixels(double twips, double dotsPerInch);
// Twips for a length in pixels at the given logical dots per inch.
double pixelsToTwips(int pixels, double dotsPerInch);

// The same on the screen that shows the widget: across (X) and down (Y) use that screen's logical
// dots per inch in each direction.
int twipsToPixelsX(const QWidget& widget, double twips);
int twipsToPixelsY(const QWidget& widget, double twips);
double pixelsToTwipsX(const QWidget& widget, int pixels);
double pixelsToTwipsY(const QWidget& widget, int pixels);

// Logical dots per inch of the widget's screen (the primary screen for none; 96 without a screen).
double logicalDpi(const QWidget* widget);
// A size and a rectangle given in twips, in pixels.
QSize twipsSize(double width, double height, double dotsPerInch);
QRect twipsRect(double left, double top, double width, double height, double dotsPerInch);

} // namespace pelarion::ui
