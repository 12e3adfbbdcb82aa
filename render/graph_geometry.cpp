#include "graph_geometry.h"

#include <algorithm>
#include <cmath>

namespace pelarion::render {

GraphGeometry::GraphGeometry(const GraphData& data, const GraphView& view, QSize size,
                             std::optional<std::size_t> laneCount)
    : data_(&data), view_(view), size_(size) {
    const int width = std::max(size.width(), 1);
    const int height = std::max(size.height(), 1);
    // Text scales with the picture, so that a saved picture printed on a page reads as well as one on
    // screen: 22 px at the default size, 11 px in a window's picture of 350 px, never below 10 px; pixels
    // of the screen, so that a picture drawn for a ratio of 2 has text of twice as many device pixels.
    const double ratio = std::max(1.0, view.PixelRatio);
    font_ = static_cast<int>(std::lround(
        std::clamp(static_cast<int>(std::lround(std::min(width / ratio / 72.0, height / ratio / 32.0))), 10,
                   64) *
        ratio));
    // Left: level and frequency labels ("-100%", "20 kHz"); right: the colour scale and its labels. The level
    // picture keeps the same right margin, so that both time axes line up.
    const auto pad = static_cast<int>(std::lround(10 * ratio));
    const int left = std::min(font_ * 5 + pad, width / 4);
    const int right = std::min(font_ * 5 + pad, width / 4);
    const int top = std::min(font_ * 2, height / 6);
    const int bottom = std::min(font_ * 3, height / 5);
    const auto lanes = static_cast<int>(laneCount.value_or(data.PerChannel.size()));
    // Labels stay within their lane's height: a small gap keeps lanes apart.
    const int gap = lanes > 1 ? std::min(font_ / 2, height / (4 * lanes)) : 0;
    const int laneHeight = lanes > 0 ? std::max(1, (height - top - bottom - gap * (lanes - 1)) / lanes) : 0;
    const int plotWidth = std::max(1, width - left - right);
    for (int c = 0; c < lanes; ++c) {
        lanes_.emplace_back(left, top + c * (laneHeight + gap), plotWidth, laneHeight);
    }
    if (lanes > 0) {
        legend_ = QRect(left + plotWidth + font_ / 2 + 2, top, std::max(4, font_),
                        lanes_.back().bottom() - top + 1);
    }

    begin_ = data.BeginFrame;
    end_ = data.EndFrame;
    if (view.EndFrame >= 0) {
        begin_ = std::max<std::int64_t>(0, view.BeginFrame);
        end_ = view.EndFrame;
    }
    end_ = std::max(end_, begin_ + 1);

    highHz_ = (data.SampleRate > 0 ? data.SampleRate : 1) / 2.0;
    if (view.Frequencies == FrequencyAxis::Logarithmic) {
        // From the first bin above 0 Hz, but not below what anyone hears; a very low rate keeps three
        // decades.
        lowHz_ = std::max(20.0, data.BinHz(1));
        if (lowHz_ >= highHz_ / 2) {
            lowHz_ = highHz_ / 1000;
        }
    }
}

std::optional<std::size_t> GraphGeometry::LaneAt(QPoint point) const {
    for (std::size_t c = 0; c < lanes_.size(); ++c) {
        if (lanes_[c].contains(point)) {
            return c;
        }
    }
    return std::nullopt;
}

double GraphGeometry::XOfFrame(double frame) const {
    if (lanes_.empty()) {
        return 0.0;
    }
    const QRect& r = lanes_.front();
    return r.left() + (frame - static_cast<double>(begin_)) / static_cast<double>(end_ - begin_) * r.width();
}

double GraphGeometry::FrameAtX(double x) const {
    if (lanes_.empty()) {
        return 0.0;
    }
    const QRect& r = lanes_.front();
    return static_cast<double>(begin_) + (x - r.left()) / r.width() * static_cast<double>(end_ - begin_);
}

double GraphGeometry::YOfLevel(std::size_t lane, double level) const {
    const QRect& r = lanes_[lane];
    const double middle = r.top() + r.height() / 2.0;
    const double half = r.height() / 2.0;
    double reach = std::clamp(level, -1.0, 1.0);
    if (view_.Levels == LevelAxis::Dbfs) {
        const double floor = std::min(view_.LevelFloorDb, -1.0);
        const double db = level == 0.0 ? floor : 20.0 * std::log10(std::abs(level));
        reach = std::copysign(std::clamp((db - floor) / -floor, 0.0, 1.0), level);
    }
    return middle - reach * half;
}

double GraphGeometry::LevelAtY(std::size_t lane, double y) const {
    const QRect& r = lanes_[lane];
    const double half = r.height() / 2.0;
    const double reach = std::clamp((r.top() + half - y) / half, -1.0, 1.0);
    if (view_.Levels == LevelAxis::Percent) {
        return reach;
    }
    const double floor = std::min(view_.LevelFloorDb, -1.0);
    const double db = floor * (1.0 - std::abs(reach));
    return std::copysign(std::pow(10.0, db / 20.0), reach);
}

double GraphGeometry::YOfHz(std::size_t lane, double hz) const {
    const QRect& r = lanes_[lane];
    double share = (hz - lowHz_) / (highHz_ - lowHz_);
    if (view_.Frequencies == FrequencyAxis::Logarithmic) {
        share = std::log(std::max(hz, lowHz_) / lowHz_) / std::log(highHz_ / lowHz_);
    }
    return r.top() + r.height() - share * r.height();
}

double GraphGeometry::HzAtY(std::size_t lane, double y) const {
    const QRect& r = lanes_[lane];
    const double share = (r.top() + r.height() - y) / r.height();
    if (view_.Frequencies == FrequencyAxis::Logarithmic) {
        return lowHz_ * std::pow(highHz_ / lowHz_, share);
    }
    return lowHz_ + share * (highHz_ - lowHz_);
}

} // namespace pelarion::render
