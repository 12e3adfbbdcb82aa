#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace pelarion::ui {

// The window manager's frame around a shown window (zero where it draws none). A window that has not
// been shown yet has no frame; its outer size is foreseen with the frame of a window already shown.
QMargins frameMargins(const QWidget* shownWindow);

// The outer top-left corner that centres a window of the given outer size over an area:
// left = area's left + (area's width - window's width) / 2, and the same for the top. Halves are
// rounded down; the result is not kept within any screen.
QPoint centredOver(const QRect& area, const QSize& outerSize);

// Opens a window of its own at twips of width x height (at the main window's resolution), kept within
// the main window's screen, and centred over the main window (over the screen where there is none).
void placeOverMainWindow(QWidget& window, QWidget* mainWindow, double widthTwips, double heightTwips);

} // namespace pelarion::ui
