#include "graph_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelarion::ui {

namespace {

// A press that moves less than this is a click, not a range.
constexpr int kLeastDrag = 4;

} // namespace

GraphPicture::GraphPicture(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

GraphPicture::~GraphPicture() = default;

void GraphPicture::setPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

QSize GraphPicture::pixelSizeFor(QSize size, double ratio) {
    return {static_cast<int>(std::ceil(size.width() * ratio - 1e-9)),
            static_cast<int>(std::ceil(size.height() * ratio - 1e-9))};
}

QPoint GraphPicture::toPicturePixels(QPoint point) const {
    const double ratio = m_picture.isNull() ? devicePixelRatioF() : m_picture.devicePixelRatio();
    return {static_cast<int>(std::floor(point.x() * ratio)), static_cast<int>(std::floor(point.y() * ratio))};
}

QSize GraphPicture::sizeHint() const {
    return {640, 240};
}

QSize GraphPicture::minimumSizeHint() const {
    return {240, 120};
}

void GraphPicture::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), palette().color(QPalette::Base));
    } else if (pictureFits()) {
        // One device pixel of the picture to each of the screen's.
        painter.drawImage(0, 0, m_picture);
    } else {
        // Until the window has drawn it again at the new size.
        painter.drawImage(rect(), m_picture);
    }
    if (m_dragFrom) {
        const int left = std::min(*m_dragFrom, m_dragTo);
        const int right = std::max(*m_dragFrom, m_dragTo);
        const QColor highlight = palette().color(QPalette::Highlight);
        QColor band = highlight;
        band.setAlpha(60);
        painter.fillRect(QRect(left, 0, right - left + 1, height()), band);
        painter.setPen(highlight);
        painter.drawLine(left, 0, left, height() - 1);
        painter.drawLine(right, 0, right, height() - 1);
    }
}

void GraphPicture::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void GraphPicture::wheelEvent(QWheelEvent* event) {
    // 120 eighths of a degree are one notch; touchpads send less at a time.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0.0) {
        emit zoomRequested(static_cast<int>(event->position().x()), steps);
    }
    event->accept();
}

void GraphPicture::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = static_cast<int>(event->position().x());
        m_dragTo = *m_dragFrom;
    }
    QWidget::mousePressEvent(event);
}

void GraphPicture::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_dragFrom) {
        m_dragTo = std::clamp(point.x(), 0, std::max(0, width() - 1));
        update();
    }
    emit pointerMoved(point);
}

void GraphPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragFrom) {
        const int from = *m_dragFrom;
        const int to = std::clamp(static_cast<int>(event->position().x()), 0, std::max(0, width() - 1));
        m_dragFrom.reset();
        update();
        if (std::abs(to - from) >= kLeastDrag) {
            emit rangeChosen(from, to);
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void GraphPicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragFrom.reset();
        update();
        emit wholeRequested();
    }
}

void GraphPicture::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit pointerLeft();
}

} // namespace pelarion::ui
