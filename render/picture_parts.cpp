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

void SetUpPainter(QPainter& painter, const GraphGeometry& geometry) {
    // A fixed pixel size: pictures look the same whatever the screen's resolution.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(geometry.FontPixels());
    painter.setFont(font);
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
    const double rate = data.Seconds(1.0) > 0 ? 1.0 / data.Seconds(1.0) : 1.0;
    const double from = data.Seconds(static_cast<double>(geometry.BeginFrame()));
    const double to = data.Seconds(static_cast<double>(geometry.EndFrame()));
    // Labels about seven characters apart.
    const double step = RoundStep((to - from) * geometry.FontPixels() * 7 / last.width());
    const int font = geometry.FontPixels();
    for (const double t : TicksBetween(from, to, step)) {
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
        const QString label = Utf8(TickText(t, step, geometry.View().DecimalSeparator));
        // Centred under its tick, except at the ends, where it would run into the unit or the margin.
        const int half = painter.fontMetrics().horizontalAdvance(label) / 2 + 1;
        const int top = last.bottom() + font / 3;
        if (x + half > last.right()) {
            painter.drawText(QRect(x - 8 * font, top, 8 * font + 1, font + font / 2),
                             Qt::AlignRight | Qt::AlignTop, label);
        } else if (x - half < last.left()) {
            painter.drawText(QRect(x, top, 8 * font, font + font / 2), Qt::AlignLeft | Qt::AlignTop, label);
        } else {
            painter.drawText(QRect(x - 4 * font, top, 8 * font, font + font / 2),
                             Qt::AlignHCenter | Qt::AlignTop, label);
        }
    }
    painter.drawText(QRect(last.right() + font / 2, last.bottom() + font / 3, 3 * font, font + font / 2),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("s"));
}

void DrawLaneNames(QPainter& painter, const GraphGeometry& geometry, const QString& unit) {
    painter.setPen(kText);
    const int font = geometry.FontPixels();
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        const QRect lane = geometry.Lane(c);
        QString name = QStringLiteral("Channel %1").arg(c + 1);
        if (!unit.isEmpty()) {
            name += QStringLiteral(" (%1)").arg(unit);
        }
        if (painter.fontMetrics().horizontalAdvance(name) > lane.height()) {
            name = QString::number(c + 1);
        }
        painter.save();
        painter.translate(0, lane.top() + lane.height());
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, lane.height(), font + font / 2), Qt::AlignCenter, name);
        painter.restore();
    }
}

void DrawReason(QPainter& painter, const GraphGeometry& geometry) {
    const std::string& reason = geometry.Data().Reason;
    painter.setPen(kText);
    painter.drawText(QRect(QPoint(0, 0), geometry.Size()), Qt::AlignCenter | Qt::TextWordWrap,
                     reason.empty() ? QStringLiteral("No graph data") : Utf8(reason));
}

} // namespace pelarion::render::detail
