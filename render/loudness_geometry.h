#pragma once

#include "graph_data.h"
#include "graph_geometry.h"
#include "graph_view.h"
#include "loudness_data.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <optional>
#include <utility>

namespace pelarion::render {

// Where things are in the loudness picture: one lane with the level and spectrogram pictures' margins and
// time axis (data gives the time), and a LUFS axis from Bottom() to Top(). loudness and data must outlive it.
class LoudnessGeometry {
public:
    LoudnessGeometry(const GraphData& data, const LoudnessData& loudness, const GraphView& view, QSize size);

    const GraphGeometry& Time() const { return time_; }
    const LoudnessData& Loudness() const { return *loudness_; }
    QRect Lane() const { return time_.Lanes() > 0 ? time_.Lane(0) : QRect(); }

    // The axis: from the view's level floor (lower where the target or the integrated loudness lies
    // below it) up to 0 LUFS (higher where the curve goes above it).
    double Bottom() const { return bottom_; }
    double Top() const { return top_; }
    // Values beyond the axis (-inf included) stay at its edge.
    double YOfLufs(double lufs) const;
    double LufsAtY(double y) const;

    double XOfStep(std::size_t step) const;
    // The curve's steps whose times lie within pixel column x, [first, last): empty where none does.
    std::pair<std::size_t, std::size_t> StepsAtColumn(int x) const;
    // The step nearest to the time of pixel column x, if one lies within half a step of it.
    std::optional<std::size_t> StepAtX(double x) const;

private:
    GraphGeometry time_;
    const LoudnessData* loudness_;
    double bottom_ = -60.0;
    double top_ = 0.0;
};

// What lies under the pointer in the loudness picture: the time, the loudness at the pointer's height, and
// the curve's values at the nearest step (NaN where there is none, or the window was not full).
struct LoudnessReading {
    double Seconds = 0.0;
    double Lufs = 0.0;
    double Momentary = 0.0;
    double ShortTerm = 0.0;
};

// None where the point lies outside the lane.
std::optional<LoudnessReading> ReadLoudness(const LoudnessGeometry& geometry, QPoint point);

} // namespace pelarion::render
