#include "axis_ticks.h"
#include "graph_pictures.h"
#include "loudness_geometry.h"
#include "picture_parts.h"
#include "report/report_format.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pelarion::render {

namespace {

using detail::Utf8;

const QColor kPlot(250, 250, 250);
const QColor kGrid(224, 224, 224);
const QColor kText(32, 32, 32);
const QColor kMomentary(150, 180, 220);
const QColor kShortTerm(30, 70, 140);
const QColor kIntegrated(200, 90, 20);
const QColor kTarget(20, 130, 60);

QString LufsText(const GraphView& view, double lufs) {
    return std::isfinite(lufs) ? Utf8(FormatNumber(lufs, "0.0", view.DecimalSeparator) + " LUFS")
                               : QStringLiteral("-\u221e LUFS");
}

void DrawLufsAxis(QPainter& painter, const LoudnessGeometry& geometry) {
    const QRect r = geometry.Lane();
    const int font = geometry.Time().FontPixels();
    // Labels at least two text lines apart.
    const double step =
        RoundStep((geometry.Top() - geometry.Bottom()) * 2.0 * font / std::max(1, r.height()));
    for (const double lufs : TicksBetween(geometry.Bottom(), geometry.Top(), step)) {
        const int y = std::clamp(static_cast<int>(std::floor(geometry.YOfLufs(lufs))), r.top(), r.bottom());
        painter.setPen(kGrid);
        painter.drawLine(r.left(), y, r.right(), y);
        painter.setPen(kText);
        painter.drawLine(r.left() - font / 3, y, r.left() - 1, y);
        painter.drawText(QRect(0, y - font, r.left() - font / 2, 2 * font), Qt::AlignRight | Qt::AlignVCenter,
                         Utf8(TickText(lufs, step, geometry.Time().View().DecimalSeparator)));
    }
    // The unit, upright in the left margin as the other pictures name their lanes.
    painter.save();
    painter.translate(0, r.top() + r.height());
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, r.height(), font + font / 2), Qt::AlignCenter, QStringLiteral("LUFS"));
    painter.restore();
}

// One curve as a line, broken where the window was not full (NaN); -inf (digital silence) lies on the
// bottom of the axis. Where a pixel column holds many steps, the line goes through their lowest and highest
// value only, in the order they come: the same picture from far fewer points.
void DrawCurve(QPainter& painter, const LoudnessGeometry& geometry, const std::vector<float>& values,
               const QPen& pen) {
    const QRect r = geometry.Lane();
    QPainterPath path;
    bool drawing = false;
    const auto add = [&](double x, float value) {
        if (std::isnan(value)) {
            drawing = false;
            return;
        }
        const QPointF point(x, geometry.YOfLufs(value));
        if (drawing) {
            path.lineTo(point);
        } else {
            path.moveTo(point);
            drawing = true;
        }
    };
    // One step beyond each edge, so that the line runs on to the edge of the lane.
    const std::size_t firstShown = geometry.StepsAtColumn(r.left()).first;
    const std::size_t end = std::min(values.size(), geometry.StepsAtColumn(r.right()).second + 1);
    std::size_t i = firstShown > 0 ? firstShown - 1 : 0;
    while (i < end) {
        const double x = geometry.XOfStep(i);
        const auto column = std::floor(x);
        std::size_t next = i + 1;
        while (next < end && std::floor(geometry.XOfStep(next)) == column) {
            ++next;
        }
        const bool gap = std::any_of(values.begin() + static_cast<std::ptrdiff_t>(i),
                                     values.begin() + static_cast<std::ptrdiff_t>(next),
                                     [](float value) { return std::isnan(value); });
        if (next - i <= 2 || gap) {
            for (std::size_t k = i; k < next; ++k) {
                add(geometry.XOfStep(k), values[k]);
            }
        } else {
            const auto begin = values.begin() + static_cast<std::ptrdiff_t>(i);
            const auto [low, high] =
                std::minmax_element(begin, values.begin() + static_cast<std::ptrdiff_t>(next));
            add(x, *std::min(low, high));
            add(x, *std::max(low, high));
        }
        i = next;
    }
    painter.save();
    painter.setClipRect(r);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// A line across the lane with its name and value at its right end, above it or below it.
void DrawLevelLine(QPainter& painter, const LoudnessGeometry& geometry, double lufs, const QString& text,
                   const QColor& colour, Qt::PenStyle style, bool labelAbove) {
    const QRect r = geometry.Lane();
    const double ratio = std::max(1.0, geometry.Time().View().PixelRatio);
    const double y = geometry.YOfLufs(lufs);
    // Without antialiasing: a level line stays one solid colour whichever fraction of a pixel it falls on.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 2 * ratio, style));
    painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    painter.restore();
    const int font = geometry.Time().FontPixels();
    const int height = font + font / 3;
    const int top = std::clamp(labelAbove ? static_cast<int>(y) - height - 1 : static_cast<int>(y) + 2,
                               r.top(), r.bottom() - height);
    painter.setPen(colour);
    painter.drawText(QRect(r.left(), top, r.width() - font / 2, height), Qt::AlignRight | Qt::AlignVCenter,
                     text);
}

// The curves' names in their colours, at the top right above the lane.
void DrawLegend(QPainter& painter, const LoudnessGeometry& geometry) {
    const QRect r = geometry.Lane();
    const int font = geometry.Time().FontPixels();
    int right = r.right();
    for (const auto& [name, colour] : {std::pair{QStringLiteral("Short-term (3 s)"), kShortTerm},
                                       std::pair{QStringLiteral("Momentary (400 ms)"), kMomentary}}) {
        const int width = painter.fontMetrics().horizontalAdvance(name);
        painter.setPen(colour);
        painter.drawText(QRect(right - width, 0, width + 1, r.top()), Qt::AlignRight | Qt::AlignVCenter,
                         name);
        painter.fillRect(
            QRect(right - width - font * 2, r.top() / 2 - font / 6, font * 3 / 2, std::max(2, font / 3)),
            colour);
        right -= width + font * 3;
    }
}

} // namespace

QImage DrawLoudness(const GraphData& data, const LoudnessData& loudness, const GraphView& view, QSize size) {
    const LoudnessGeometry geometry(data, loudness, view, size);
    const GraphGeometry& time = geometry.Time();
    QImage image = detail::BlankPicture(time);
    QPainter painter(&image);
    detail::SetUpPainter(painter, time);
    detail::DrawTitle(painter, time, QStringLiteral("Loudness"));
    if (data.PerChannel.empty()) {
        detail::DrawReason(painter, time);
        return image;
    }
    const QRect r = geometry.Lane();
    painter.fillRect(r, kPlot);
    DrawLufsAxis(painter, geometry);
    detail::DrawTimeAxis(painter, time, true);

    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = std::max(1.0, view.PixelRatio);
    const bool measured = loudness.Status == GraphStatus::Done && loudness.Steps() > 0;
    if (measured) {
        DrawCurve(painter, geometry, loudness.Curve.Momentary, QPen(kMomentary, ratio));
        DrawCurve(painter, geometry, loudness.Curve.ShortTerm, QPen(kShortTerm, 2 * ratio));
        DrawLegend(painter, geometry);
    } else {
        painter.setPen(kText);
        painter.drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                         loudness.Reason.empty() ? QStringLiteral("No loudness") : Utf8(loudness.Reason));
    }
    // The higher line's label above it, the lower one's below, so that close values keep apart.
    const bool integrated = measured && std::isfinite(loudness.IntegratedLufs);
    const bool targetAbove = !integrated || view.TargetLufs >= loudness.IntegratedLufs;
    DrawLevelLine(painter, geometry, view.TargetLufs,
                  QStringLiteral("Target ") + LufsText(view, view.TargetLufs), kTarget, Qt::DashLine,
                  targetAbove);
    if (integrated) {
        DrawLevelLine(painter, geometry, loudness.IntegratedLufs,
                      QStringLiteral("Integrated ") + LufsText(view, loudness.IntegratedLufs), kIntegrated,
                      Qt::SolidLine, !targetAbove);
    }
    painter.end();
    return image;
}

} // namespace pelarion::render
