#pragma once

#include "graph_data.h"
#include "graph_view.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <optional>
#include <vector>

namespace pelarion::render {

// Where things are in a picture of a given size: one lane per channel graphed, stacked from the top, with
// the same margins in the level picture and the spectrogram so that their time axes line up. Maps pixels to
// time, level and frequency and back (x and y are pixel edges: pixel column x spans [x, x + 1)).
class GraphGeometry {
public:
    // data must outlive the geometry. lanes: how many lanes to stack (the loudness picture has one); none:
    // one per channel graphed.
    GraphGeometry(const GraphData& data, const GraphView& view, QSize size,
                  std::optional<std::size_t> lanes = std::nullopt);

    QSize Size() const { return size_; }
    std::size_t Lanes() const { return lanes_.size(); }
    // The plot area of lane (channel) c.
    QRect Lane(std::size_t c) const { return lanes_[c]; }
    // The lane whose plot area holds point, if any.
    std::optional<std::size_t> LaneAt(QPoint point) const;
    // The colour scale's bar, right of the lanes.
    QRect LegendBar() const { return legend_; }
    // Height of the text drawn, in pixels (its pixel size).
    int FontPixels() const { return font_; }
    // Height of a one-line label box: the text's digits and capitals with a pixel to spare.
    int LabelHeight() const { return font_ + 2; }

    // The frames shown.
    std::int64_t BeginFrame() const { return begin_; }
    std::int64_t EndFrame() const { return end_; }
    double XOfFrame(double frame) const;
    double FrameAtX(double x) const;
    double SecondsAtX(double x) const { return data_->Seconds(FrameAtX(x)); }
    // The report's position p (frames counted from 1, at p / rate seconds) lies at XOfFrame(p).

    // Levels as fractions of full scale, on the view's level axis; values beyond the axis stay at its edge.
    double YOfLevel(std::size_t lane, double level) const;
    // The level at height y: a fraction of full scale (on the dBFS axis, the one whose dBFS y shows, with
    // the sign of its half).
    double LevelAtY(std::size_t lane, double y) const;

    // Frequencies on the view's frequency axis, from LowestHz() at the bottom of a lane to HighestHz() at
    // its top.
    double YOfHz(std::size_t lane, double hz) const;
    double HzAtY(std::size_t lane, double y) const;
    double LowestHz() const { return lowHz_; }
    double HighestHz() const { return highHz_; }

    const GraphData& Data() const { return *data_; }
    const GraphView& View() const { return view_; }

private:
    const GraphData* data_; // the caller keeps it
    GraphView view_;
    QSize size_;
    std::vector<QRect> lanes_;
    QRect legend_;
    int font_ = 12;
    std::int64_t begin_ = 0;
    std::int64_t end_ = 0;
    double lowHz_ = 0.0;
    double highHz_ = 0.0;
};

} // namespace pelarion::render
