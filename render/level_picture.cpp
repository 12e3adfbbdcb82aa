#include "graph_pictures.h"

#include "axis_ticks.h"
#include "graph_geometry.h"
#include "graph_readout.h"
#include "level_axis.h"
#include "picture_parts.h"
#include "report/report_format.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace pelarion::render {

namespace {

using detail::Utf8;

const QColor kPlot(250, 250, 250);
const QColor kGrid(224, 224, 224);
const QColor kMiddle(170, 170, 170);
const QColor kPeak(110, 150, 205);
const QColor kRms(30, 70, 140);
const QColor kMaxMark(200, 30, 30);
const QColor kMinMark(20, 130, 60);
const QColor kText(32, 32, 32);
const QColor kPlate(255, 255, 255, 180);
const QColor kClipped(230, 20, 20);

void DrawLevelAxis(QPainter& painter, const GraphGeometry& geometry, std::size_t lane) {
    const QRect r = geometry.Lane(lane);
    const int font = geometry.FontPixels();
    for (const LevelTick& tick : LevelTicks(geometry, lane)) {
        const int y = std::clamp(static_cast<int>(std::floor(geometry.YOfLevel(lane, tick.Level))), r.top(),
                                 r.bottom());
        painter.setPen(tick.Level == 0.0 ? kMiddle : kGrid);
        painter.drawLine(r.left(), y, r.right(), y);
        painter.setPen(kText);
        painter.drawLine(r.left() - font / 3, y, r.left() - 1, y);
    }
    for (const AxisLabel& label : LevelAxisLabels(geometry, lane)) {
        painter.drawText(label.Box, Qt::AlignRight | Qt::AlignVCenter, label.Text);
    }
}

// Pixel rows from the level top down to the level bottom (at least one).
std::pair<int, int> RowsBetween(const GraphGeometry& geometry, std::size_t lane, double top, double bottom) {
    const QRect r = geometry.Lane(lane);
    const int from =
        std::clamp(static_cast<int>(std::floor(geometry.YOfLevel(lane, top))), r.top(), r.bottom());
    const int to =
        std::clamp(static_cast<int>(std::ceil(geometry.YOfLevel(lane, bottom))) - 1, from, r.bottom());
    return {from, to};
}

void DrawEnvelope(QImage& image, const GraphGeometry& geometry, std::size_t lane) {
    const QRect r = geometry.Lane(lane);
    const QRgb peak = kPeak.rgb();
    const QRgb rms = kRms.rgb();
    for (int x = r.left(); x <= r.right(); ++x) {
        const std::optional<EnvelopeColumn> column = EnvelopeAt(geometry, lane, x);
        if (!column) {
            continue;
        }
        const auto [top, bottom] = RowsBetween(geometry, lane, column->Max, column->Min);
        for (int y = top; y <= bottom; ++y) {
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = peak;
        }
        // The RMS band, around the middle and within the peaks.
        const double high = std::min<double>(column->Rms, column->Max);
        const double low = std::max<double>(-column->Rms, column->Min);
        if (high > low) {
            const auto [rmsTop, rmsBottom] = RowsBetween(geometry, lane, high, low);
            for (int y = rmsTop; y <= rmsBottom; ++y) {
                reinterpret_cast<QRgb*>(image.scanLine(y))[x] = rms;
            }
        }
    }
}

QString LevelText(const GraphView& view, double level) {
    if (view.Levels == LevelAxis::Dbfs) {
        return level == 0.0
                   ? QStringLiteral("-\u221e dBFS")
                   : Utf8(FormatNumber(20.0 * std::log10(std::abs(level)), "0.00", view.DecimalSeparator) +
                          " dBFS");
    }
    return Utf8(FormatNumber(level, "0.00%", view.DecimalSeparator));
}

// A triangle pointing at the extreme (down at a maximum, up at a minimum) and its value and time beside it.
void DrawMarker(QPainter& painter, const GraphGeometry& geometry, std::size_t lane, double level,
                std::int64_t position, bool maximum) {
    const GraphData& data = geometry.Data();
    const QRect r = geometry.Lane(lane);
    const double x = geometry.XOfFrame(static_cast<double>(position));
    if (position < 1 || x < r.left() || x > r.left() + r.width()) {
        return; // never reached (the report shows time 0), or outside the view's range
    }
    const double y = geometry.YOfLevel(lane, level);
    // Small enough for a low lane, where the triangles of neighbouring lanes would meet.
    const double size = std::min(geometry.FontPixels() * 0.6, r.height() / 10.0);
    // The triangle sits above a maximum and below a minimum, or inside the lane where that would leave it.
    double side = maximum ? -1.0 : 1.0;
    const double tip = y + side * 1.6 * size;
    if (tip < r.top() || tip > r.bottom() + 1) {
        side = -side;
    }
    const QColor colour = maximum ? kMaxMark : kMinMark;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPolygon(QPolygonF(
        {QPointF(x, y), QPointF(x - size, y + side * 1.6 * size), QPointF(x + size, y + side * 1.6 * size)}));
    const GraphView& view = geometry.View();
    const QString text =
        (maximum ? QStringLiteral("Max ") : QStringLiteral("Min ")) + LevelText(view, level) +
        QStringLiteral(" @ ") +
        Utf8(FormatNumber(data.Seconds(static_cast<double>(position)), "0.000", view.DecimalSeparator)) +
        QStringLiteral(" s");
    const int font = geometry.FontPixels();
    const int width = painter.fontMetrics().horizontalAdvance(text) + font / 2;
    // Right of the marker where it fits, else left of it; within the lane from top to bottom.
    int left = static_cast<int>(x + size + 2);
    if (left + width > r.right()) {
        left = static_cast<int>(x - size - 2) - width;
    }
    const int top = std::clamp(static_cast<int>(y + side * 1.6 * size) - (maximum ? font + font / 3 : 0),
                               r.top(), r.bottom() - font - font / 3);
    // On a light plate: readable over the envelope as over the empty plot.
    const QRect box(left, top, width, font + font / 3);
    painter.fillRect(box.adjusted(-2, 0, 2, 0), kPlate);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

// Each run of clipped samples as a red band along the lane's top and bottom edges, at least two pixels wide
// so that a run of three samples in an hour still shows.
void DrawClippedRuns(QPainter& painter, const GraphGeometry& geometry, std::size_t lane) {
    const QRect r = geometry.Lane(lane);
    const int band = std::max(3, geometry.FontPixels() / 3);
    for (const ClippedRun& run : geometry.Data().PerChannel[lane].ClippedRuns) {
        const double from = geometry.XOfFrame(static_cast<double>(run.Start));
        const double to = geometry.XOfFrame(static_cast<double>(run.Start + run.Frames));
        if (to < r.left() || from > r.left() + r.width()) {
            continue;
        }
        int left = std::max(r.left(), static_cast<int>(std::floor(from)));
        int right = std::min(r.right(), static_cast<int>(std::ceil(to)) - 1);
        if (right - left < 1) {
            right = std::min(r.right(), left + 1);
            left = right - 1;
        }
        painter.fillRect(QRect(left, r.top(), right - left + 1, band), kClipped);
        painter.fillRect(QRect(left, r.bottom() + 1 - band, right - left + 1, band), kClipped);
    }
}

} // namespace

QImage DrawLevels(const GraphData& data, const GraphView& view, QSize size) {
    const GraphGeometry geometry(data, view, size);
    QImage image = detail::BlankPicture(geometry);
    {
        QPainter painter(&image);
        detail::SetUpPainter(painter, geometry);
        detail::DrawTitle(painter, geometry, QStringLiteral("Levels"));
        if (geometry.Lanes() == 0) {
            detail::DrawReason(painter, geometry);
            return image;
        }
        for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
            painter.fillRect(geometry.Lane(c), kPlot);
            DrawLevelAxis(painter, geometry, c);
        }
        detail::DrawTimeAxis(painter, geometry, true);
    }
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        DrawEnvelope(image, geometry, c);
    }
    QPainter painter(&image);
    detail::SetUpPainter(painter, geometry);
    painter.setRenderHint(QPainter::Antialiasing);
    detail::DrawLaneNames(painter, geometry,
                          view.Levels == LevelAxis::Percent ? QStringLiteral("%") : QStringLiteral("dBFS"));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        DrawClippedRuns(painter, geometry, c);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t c = 0; c < geometry.Lanes() && c < data.Levels.size(); ++c) {
        const ChannelLevels& levels = data.Levels[c];
        DrawMarker(painter, geometry, c, levels.MaxValue / data.FullScale, levels.MaxFrame, true);
        DrawMarker(painter, geometry, c, levels.MinValue / data.FullScale, levels.MinFrame, false);
    }
    painter.end();
    return image;
}

} // namespace pelarion::render
