#include "window_placement.h"

#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pelarion::ui {

QMargins frameMargins(const QWidget* shownWindow) {
    if (shownWindow == nullptr || !shownWindow->isVisible()) {
        return {};
    }
    const QRect frame = shownWindow->frameGeometry();
    const QRect inner = shownWindow->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

QPoint centredOver(const QRect& area, const QSize& outerSize) {
    const double left = area.left() + (area.width() - outerSize.width()) / 2.0;
    const double top = area.top() + (area.height() - outerSize.height()) / 2.0;
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top))};
}

void placeOverMainWindow(QWidget& window, QWidget* mainWindow, double widthTwips, double heightTwips) {
    const double dpi = logicalDpi(mainWindow != nullptr ? mainWindow : &window);
    QSize inner = twipsSize(widthTwips, heightTwips, dpi);
    const QMargins frame = frameMargins(mainWindow);
    const QScreen* display = mainWindow != nullptr ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (display != nullptr) {
        inner = inner.boundedTo(display->availableGeometry().size().shrunkBy(frame));
    }
    window.resize(inner);
    const QSize outer = inner.grownBy(frame);
    if (mainWindow != nullptr) {
        window.move(centredOver(mainWindow->frameGeometry(), outer));
    } else if (display != nullptr) {
        window.move(centredOver(display->availableGeometry(), outer));
    }
}

} // namespace pelarion::ui
