#include "level_axis.h"

#include "axis_ticks.h"
#include "picture_parts.h"
#include "report/report_format.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace pelarion::render {

using detail::Utf8;

std::vector<LevelTick> LevelTicks(const GraphGeometry& geometry, std::size_t lane) {
    const GraphView& view = geometry.View();
    std::vector<LevelTick> ticks;
    // Labels at least two label heights apart.
    const double laneHalf = geometry.Lane(lane).height() / 2.0;
    const double room = laneHalf / (2.0 * geometry.LabelHeight());
    if (view.Levels == LevelAxis::Percent) {
        const double step = room >= 4 ? 0.25 : room >= 2 ? 0.5 : 1.0;
        for (const double v : TicksBetween(-1.0, 1.0, step)) {
            ticks.push_back({v, Utf8(FormatNumber(v, "0%", view.DecimalSeparator))});
        }
        return ticks;
    }
    const double floor = std::min(view.LevelFloorDb, -1.0);
    const double step = RoundStep(-floor / std::max(1.0, room));
    ticks.push_back({0.0, Utf8("-\u221e")});
    for (const double db : TicksBetween(floor + step / 2, 0.0, step)) {
        const QString label = Utf8(TickText(db, step, view.DecimalSeparator));
        const double level = std::pow(10.0, db / 20.0);
        ticks.push_back({level, label});
        ticks.push_back({-level, label});
    }
    return ticks;
}

std::vector<AxisLabel> LevelAxisLabels(const GraphGeometry& geometry, std::size_t lane) {
    const QRect r = geometry.Lane(lane);
    const QFontMetrics metrics(detail::PictureFont(geometry));
    const int height = geometry.LabelHeight();
    const int right = r.left() - geometry.FontPixels() / 2;
    std::vector<LevelTick> ticks = LevelTicks(geometry, lane);
    // The edges (full scale) first, then the middle, then the rest from the edges inwards.
    std::stable_sort(ticks.begin(), ticks.end(), [](const LevelTick& a, const LevelTick& b) {
        const auto rank = [](double level) {
            return std::abs(level) == 1.0 ? 0.0 : level == 0.0 ? 1.0 : 3.0 - std::abs(level);
        };
        return rank(a.Level) < rank(b.Level);
    });
    std::vector<AxisLabel> labels;
    for (const LevelTick& tick : ticks) {
        const double y = geometry.YOfLevel(lane, tick.Level);
        const int top = std::clamp(static_cast<int>(std::lround(y - height / 2.0)), r.top(),
                                   std::max(r.top(), r.bottom() + 1 - height));
        const int width = metrics.horizontalAdvance(tick.Label) + 1;
        const QRect box(right - width, top, width, height);
        const bool touches = std::any_of(labels.begin(), labels.end(), [&](const AxisLabel& kept) {
            return kept.Box.adjusted(0, -1, 0, 1).intersects(box);
        });
        if (!touches && box.bottom() <= r.bottom()) {
            labels.push_back({tick.Level, tick.Label, box});
        }
    }
    return labels;
}

} // namespace pelarion::render
