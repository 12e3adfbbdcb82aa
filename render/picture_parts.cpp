#include "picture_parts.h"

#include "axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace pelarion::render::detail {

namespace {

const QColor kText(32, 32, 32);
const QColor kGrid(224, 224, 224);

} // namespace

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QImage BlankPicture(const GraphGeometry& geometry) {
    QImage image(geometry.Size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QFont PictureFont(const GraphGeometry& geometry) {
    // A fixed pixel size: pictures look the same whatever the screen's resolution.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(geometry.FontPixels());
    return font;
}

void SetUpPainter(QPainter& painter, const GraphGeometry& geometry) {
    painter.setFont(PictureFont(geometry));
    painter.setPen(kText);
}

void DrawTitle(QPainter& painter, const GraphGeometry& geometry, const QString& what) {
    const std::string& title = geometry.View().Title;
    const QString text = title.empty() ? what : Utf8(title) + QStringLiteral(" \u2013 ") + what;
    const int left = geometry.Lanes() > 0 ? geometry.Lane(0).left() : geometry.FontPixels();
    const int top = geometry.Lanes() > 0 ? geometry.Lane(0).top() : 2 * geometry.FontPixels();
    painter.setPen(kText);
    painter.drawText(QRect(left, 0, geometry.Size().width() - left, top), Qt::AlignLeft | Qt::AlignVCenter,
                     text);
}

void DrawTimeAxis(QPainter& painter, const GraphGeometry& geometry, bool grid) {
    if (geometry.Lanes() == 0) {
        return;
    }
    const QRect last = geometry.Lane(geometry.Lanes() - 1);
    const GraphData& data = geometry.Data();
    const std::string& separator = geometry.View().DecimalSeparator;
    const double rate = data.Seconds(1.0) > 0 ? 1.0 / data.Seconds(1.0) : 1.0;
    const double from = data.Seconds(static_cast<double>(geometry.BeginFrame()));
    const double to = data.Seconds(static_cast<double>(geometry.EndFrame()));
    const int font = geometry.FontPixels();
    const double secondsPerPixel = (to - from) / last.width();
    // Labels about seven characters apart, or further where the widest label needs it.
    TimeAxis axis = TimeAxisBetween(from, to, secondsPerPixel * font * 7);
    int widest = 0;
    for (const double t : axis.Ticks) {
        widest =
            std::max(widest, painter.fontMetrics().horizontalAdvance(Utf8(TimeText(axis, t, separator))));
    }
    if (widest + 2 * font > axis.Step / secondsPerPixel) {
        axis = TimeAxisBetween(from, to, secondsPerPixel * (widest + 2 * font));
    }
    for (const double t : axis.Ticks) {
        const int x =
            std::clamp(static_cast<int>(std::floor(geometry.XOfFrame(t * rate))), last.left(), last.right());
        if (grid) {
            painter.setPen(kGrid);
            for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
                const QRect lane = geometry.Lane(c);
                painter.drawLine(x, lane.top(), x, lane.bottom());
            }
        }
        painter.setPen(kText);
        painter.drawLine(x, last.bottom() + 1, x, last.bottom() + font / 3);
        const QString label = Utf8(TimeText(axis, t, separator));
        // Centred under its tick, except at the ends, where it would run into the unit or the margin.
        const int width = painter.fontMetrics().horizontalAdvance(label) + 2;
        const int half = width / 2;
        const int top = last.bottom() + font / 3;
        const int height = font + font / 2;
        if (x + half > last.right()) {
            painter.drawText(QRect(x - width, top, width + 1, height), Qt::AlignRight | Qt::AlignTop, label);
        } else if (x - half < last.left()) {
            painter.drawText(QRect(x, top, width, height), Qt::AlignLeft | Qt::AlignTop, label);
        } else {
            painter.drawText(QRect(x - half - 1, top, width + 2, height), Qt::AlignHCenter | Qt::AlignTop,
                             label);
        }
    }
    painter.drawText(QRect(last.right() + font / 2, last.bottom() + font / 3, 5 * font, font + font / 2),
                     Qt::AlignLeft | Qt::AlignTop, Utf8(TimeUnit(axis)));
}

void DrawLaneNames(QPainter& painter, const GraphGeometry& geometry, const QString& unit) {
    painter.setPen(kText);
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        const QRect lane = geometry.Lane(c);
        QString name = QStringLiteral("Channel %1").arg(c + 1);
        if (!unit.isEmpty()) {
            name += QStringLiteral(" (%1)").arg(unit);
        }
        if (painter.fontMetrics().horizontalAdvance(name) > lane.height()) {
            name = QString::number(c + 1);
        }
        const QRect box = LaneNameBox(geometry, c);
        painter.save();
        painter.translate(box.left(), box.bottom() + 1);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, box.height(), box.width()), Qt::AlignCenter, name);
        painter.restore();
    }
}

QRect LaneNameBox(const GraphGeometry& geometry, std::size_t c) {
    const QRect lane = geometry.Lane(c);
    const int font = geometry.FontPixels();
    return QRect(0, lane.top(), font + font / 2, lane.height());
}

void DrawReason(QPainter& painter, const GraphGeometry& geometry) {
    const std::string& reason = geometry.Data().Reason;
    painter.setPen(kText);
    painter.drawText(QRect(QPoint(0, 0), geometry.Size()), Qt::AlignCenter | Qt::TextWordWrap,
                     reason.empty() ? QStringLiteral("No graph data") : Utf8(reason));
}

} // namespace pelarion::render::detail
