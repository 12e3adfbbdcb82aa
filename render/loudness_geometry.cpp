#include "loudness_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelarion::render {

namespace {

// The axis ends on a multiple of this many LU.
constexpr double kAxisStep = 5.0;

} // namespace

LoudnessGeometry::LoudnessGeometry(const GraphData& data, const LoudnessData& loudness, const GraphView& view,
                                   QSize size)
    : time_(data, view, size, std::size_t{1}), loudness_(&loudness) {
    double low = std::min(view.LevelFloorDb, -kAxisStep);
    double high = 0.0;
    for (const double line : {view.TargetLufs, loudness.IntegratedLufs}) {
        if (std::isfinite(line)) {
            low = std::min(low, line - 2 * kAxisStep);
            high = std::max(high, line + kAxisStep);
        }
    }
    for (const auto* values : {&loudness.Curve.Momentary, &loudness.Curve.ShortTerm}) {
        for (const float value : *values) {
            if (std::isfinite(value)) {
                high = std::max(high, static_cast<double>(value));
            }
        }
    }
    bottom_ = std::floor(low / kAxisStep) * kAxisStep;
    top_ = std::ceil(high / kAxisStep) * kAxisStep;
}

double LoudnessGeometry::YOfLufs(double lufs) const {
    const QRect r = Lane();
    const double share = std::isnan(lufs) ? 0.0 : std::clamp((lufs - bottom_) / (top_ - bottom_), 0.0, 1.0);
    return r.top() + r.height() - share * r.height();
}

double LoudnessGeometry::LufsAtY(double y) const {
    const QRect r = Lane();
    const double share = std::clamp((r.top() + r.height() - y) / r.height(), 0.0, 1.0);
    return bottom_ + share * (top_ - bottom_);
}

double LoudnessGeometry::XOfStep(std::size_t step) const {
    const double rate = time_.Data().Seconds(1.0) > 0 ? 1.0 / time_.Data().Seconds(1.0) : 1.0;
    return time_.XOfFrame(loudness_->StepSeconds(step) * rate);
}

std::pair<std::size_t, std::size_t> LoudnessGeometry::StepsAtColumn(int x) const {
    const double stepSeconds = loudness_->Curve.StepSeconds;
    const std::size_t steps = loudness_->Steps();
    if (!(stepSeconds > 0.0) || steps == 0) {
        return {0, 0};
    }
    // Step i lies at (i + 1) * StepSeconds.
    const auto firstAt = [&](double seconds) {
        return static_cast<std::size_t>(
            std::clamp(std::ceil(seconds / stepSeconds - 1.0), 0.0, static_cast<double>(steps)));
    };
    return {firstAt(time_.SecondsAtX(x)), firstAt(time_.SecondsAtX(x + 1))};
}

std::optional<std::size_t> LoudnessGeometry::StepAtX(double x) const {
    const double stepSeconds = loudness_->Curve.StepSeconds;
    if (!(stepSeconds > 0.0) || loudness_->Steps() == 0) {
        return std::nullopt;
    }
    const double step = std::round(time_.SecondsAtX(x) / stepSeconds - 1.0);
    if (step < -0.5 || step > static_cast<double>(loudness_->Steps() - 1) + 0.5) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::clamp(step, 0.0, static_cast<double>(loudness_->Steps() - 1)));
}

std::optional<LoudnessReading> ReadLoudness(const LoudnessGeometry& geometry, QPoint point) {
    if (geometry.Time().Lanes() == 0 || !geometry.Lane().contains(point)) {
        return std::nullopt;
    }
    LoudnessReading reading;
    const double x = point.x() + 0.5;
    reading.Seconds = geometry.Time().SecondsAtX(x);
    reading.Lufs = geometry.LufsAtY(point.y() + 0.5);
    reading.Momentary = std::numeric_limits<double>::quiet_NaN();
    reading.ShortTerm = std::numeric_limits<double>::quiet_NaN();
    if (const std::optional<std::size_t> step = geometry.StepAtX(x)) {
        const LoudnessCurve& curve = geometry.Loudness().Curve;
        reading.Momentary = curve.Momentary[*step];
        if (*step < curve.ShortTerm.size()) {
            reading.ShortTerm = curve.ShortTerm[*step];
        }
    }
    return reading;
}

} // namespace pelarion::render
