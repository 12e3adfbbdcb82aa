#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace pelarion::ui {

// One picture of the graphs window (levels, spectrogram or loudness), drawn by the window at the widget's
// size in device pixels, so that it is sharp on a screen of more than one device pixel a pixel. It turns the
// mouse into requests that the window answers for both pictures at once: the wheel zooms around the pointer,
// a drag chooses a time range (shown as a band while dragging), a double-click asks for the whole file; the
// pointer's place feeds the readout.
class GraphPicture : public QWidget {
    Q_OBJECT
public:
    explicit GraphPicture(QWidget* parent = nullptr);
    ~GraphPicture() override;

    // picture's device pixel ratio says how many of its pixels make one of the widget's.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

    // The device pixels that cover a widget of size at ratio device pixels a pixel (a fractional ratio
    // rounds up, so that the picture covers the widget to its last pixel).
    static QSize pixelSizeFor(QSize size, double ratio);
    // The size to draw the picture at now, in device pixels.
    QSize pixelSize() const { return pixelSizeFor(size(), devicePixelRatioF()); }
    // Whether the picture is drawn at that size.
    bool pictureFits() const { return !m_picture.isNull() && m_picture.size() == pixelSize(); }
    // A point of the widget in the picture's pixels.
    QPoint toPicturePixels(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // steps > 0 zooms in, < 0 out (one notch of a wheel is 1), around pixel column x.
    void zoomRequested(int x, double steps);
    // A drag from pixel column fromX to toX (either order), released.
    void rangeChosen(int fromX, int toX);
    void wholeRequested();
    void pointerMoved(QPoint point);
    void pointerLeft();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage m_picture;
    // The drag in progress: where it started and where the pointer is now.
    std::optional<int> m_dragFrom;
    int m_dragTo = 0;
};

} // namespace pelarion::ui
