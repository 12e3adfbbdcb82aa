#include "window_placement.h"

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

} // namespace pelarion::ui
