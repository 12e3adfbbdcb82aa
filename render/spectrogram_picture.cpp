#include "axis_ticks.h"
#include "colour_map.h"
#include "graph_geometry.h"
#include "graph_pictures.h"
#include "graph_readout.h"
#include "picture_parts.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pelarion::render {

namespace {

using detail::Utf8;

const QColor kNoData(48, 48, 48);
const QColor kText(32, 32, 32);

double ShareOf(const GraphView& view, double db) {
    const double range = std::max(view.SpectrumTopDb - view.SpectrumFloorDb, 1e-9);
    return (db - view.SpectrumFloorDb) / range;
}

// Every pixel from the slices and bins under it; the column and row ranges are worked out once per lane.
void DrawSpectrum(QImage& image, const GraphGeometry& geometry, std::size_t lane) {
    const GraphData& data = geometry.Data();
    const GraphView& view = geometry.View();
    const QRect r = geometry.Lane(lane);
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        rows.push_back(BinsAtRow(geometry, lane, y));
    }
    const QRgb empty = kNoData.rgb();
    for (int x = r.left(); x <= r.right(); ++x) {
        const auto frames = FramesAtColumn(geometry, x);
        std::size_t first = 0;
        std::size_t end = 0;
        if (frames && data.Slices > 0) {
            first = data.SliceOf(frames->first);
            end = std::min(data.SliceOf(frames->second - 1) + 1, data.SlicesDone);
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto [firstBin, endBin] = rows[static_cast<std::size_t>(y - r.top())];
            QRgb colour = empty;
            if (first < end && firstBin < endBin) {
                float top = kSpectrumFloorDb;
                for (std::size_t s = first; s < end; ++s) {
                    const float* row = data.PerChannel[lane].Slice(s, data.Bins);
                    top = std::max(top, *std::max_element(row + firstBin, row + endBin));
                }
                colour = SpectrumColour(ShareOf(view, top));
            }
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
        }
    }
}

void DrawFrequencyAxis(QPainter& painter, const GraphGeometry& geometry, std::size_t lane) {
    const QRect r = geometry.Lane(lane);
    const GraphView& view = geometry.View();
    const int font = geometry.FontPixels();
    std::vector<double> ticks;
    if (view.Frequencies == FrequencyAxis::Logarithmic) {
        ticks = LogTicksBetween(geometry.LowestHz(), geometry.HighestHz());
    } else {
        const double least = (geometry.HighestHz() - geometry.LowestHz()) * 2.0 * font / r.height();
        ticks = TicksBetween(geometry.LowestHz(), geometry.HighestHz(), RoundStep(least));
    }
    int lastLabel = r.bottom() + 2 * font; // labels at least a line and a half apart, from the bottom up
    painter.setPen(kText);
    for (const double hz : ticks) {
        const int y = std::clamp(static_cast<int>(std::floor(geometry.YOfHz(lane, hz))), r.top(), r.bottom());
        painter.drawLine(r.left() - font / 3, y, r.left() - 1, y);
        if (lastLabel - y < font + font / 2) {
            continue;
        }
        lastLabel = y;
        painter.drawText(QRect(0, y - font, r.left() - font / 2, 2 * font), Qt::AlignRight | Qt::AlignVCenter,
                         Utf8(HzText(hz, view.DecimalSeparator)));
    }
}

// The colour scale right of the lanes, with dBFS labels.
void DrawLegend(QPainter& painter, const GraphGeometry& geometry) {
    const QRect bar = geometry.LegendBar();
    const GraphView& view = geometry.View();
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        const double share = 1.0 - (y - bar.top() + 0.5) / bar.height();
        painter.fillRect(QRect(bar.left(), y, bar.width(), 1), QColor(SpectrumColour(share)));
    }
    const int font = geometry.FontPixels();
    const double range = view.SpectrumTopDb - view.SpectrumFloorDb;
    const double step = RoundStep(range * 3.0 * font / std::max(1, bar.height())); // labels 3 lines apart
    painter.setPen(kText);
    for (const double db : TicksBetween(view.SpectrumFloorDb, view.SpectrumTopDb, step)) {
        const int y =
            std::clamp(static_cast<int>(std::round(bar.top() + (1.0 - ShareOf(view, db)) * bar.height())),
                       bar.top(), bar.bottom());
        painter.drawLine(bar.right() + 1, y, bar.right() + font / 3, y);
        painter.drawText(QRect(bar.right() + font / 2, y - font, 4 * font, 2 * font),
                         Qt::AlignLeft | Qt::AlignVCenter, Utf8(TickText(db, step, view.DecimalSeparator)));
    }
    painter.drawText(QRect(bar.left() - font, 0, 6 * font, bar.top()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("dBFS"));
}

} // namespace

QImage DrawSpectrogram(const GraphData& data, const GraphView& view, QSize size) {
    const GraphGeometry geometry(data, view, size);
    QImage image = detail::BlankPicture(geometry);
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        DrawSpectrum(image, geometry, c);
    }
    QPainter painter(&image);
    detail::SetUpPainter(painter, geometry);
    detail::DrawTitle(painter, geometry, QStringLiteral("Spectrogram"));
    if (geometry.Lanes() == 0) {
        detail::DrawReason(painter, geometry);
        return image;
    }
    for (std::size_t c = 0; c < geometry.Lanes(); ++c) {
        DrawFrequencyAxis(painter, geometry, c);
    }
    detail::DrawTimeAxis(painter, geometry, false);
    detail::DrawLaneNames(painter, geometry, {});
    DrawLegend(painter, geometry);
    painter.end();
    return image;
}

} // namespace pelarion::render
