#include "graph_readout.h"

#include <algorithm>
#include <cmath>

namespace pelarion::render {

std::optional<std::pair<std::int64_t, std::int64_t>> FramesAtColumn(const GraphGeometry& geometry, int x) {
    const GraphData& data = geometry.Data();
    // Every frame that starts within the column, and at least the frame under its left edge.
    const auto first = static_cast<std::int64_t>(std::floor(geometry.FrameAtX(x)));
    const auto last = std::max(first + 1, static_cast<std::int64_t>(std::ceil(geometry.FrameAtX(x + 1))));
    const std::int64_t from = std::max(first, data.BeginFrame);
    const std::int64_t to = std::min(last, data.EndFrame);
    if (from >= to) {
        return std::nullopt;
    }
    return std::make_pair(from, to);
}

std::pair<std::size_t, std::size_t> BinsAtRow(const GraphGeometry& geometry, std::size_t lane, int y) {
    const GraphData& data = geometry.Data();
    const double binHz = data.BinHz(1);
    if (data.Bins == 0 || !(binHz > 0.0)) {
        return {0, 0};
    }
    const double low = geometry.HzAtY(lane, y + 1);
    const double high = geometry.HzAtY(lane, y);
    const double last = static_cast<double>(data.Bins);
    auto first = static_cast<std::size_t>(std::clamp(std::ceil(low / binHz), 0.0, last));
    auto end = static_cast<std::size_t>(std::clamp(std::ceil(high / binHz), 0.0, last));
    if (first >= end) {
        first = static_cast<std::size_t>(std::clamp(std::round((low + high) / 2 / binHz), 0.0, last - 1));
        end = first + 1;
    }
    return {first, end};
}

std::optional<EnvelopeColumn> EnvelopeAt(const GraphGeometry& geometry, std::size_t lane, int x) {
    const GraphData& data = geometry.Data();
    const auto frames = FramesAtColumn(geometry, x);
    if (!frames || data.Columns == 0) {
        return std::nullopt;
    }
    const std::vector<EnvelopeColumn>& envelope = data.PerChannel[lane].Envelope;
    EnvelopeColumn merged;
    double squares = 0.0;
    int filled = 0;
    for (std::size_t c = data.ColumnOf(frames->first); c <= data.ColumnOf(frames->second - 1); ++c) {
        const EnvelopeColumn& column = envelope[c];
        if (column.Empty()) {
            continue;
        }
        merged.Min = filled == 0 ? column.Min : std::min(merged.Min, column.Min);
        merged.Max = filled == 0 ? column.Max : std::max(merged.Max, column.Max);
        squares += static_cast<double>(column.Rms) * column.Rms;
        ++filled;
    }
    if (filled == 0) {
        return std::nullopt;
    }
    merged.Rms = static_cast<float>(std::sqrt(squares / filled));
    return merged;
}

std::optional<float> SpectrumAt(const GraphGeometry& geometry, std::size_t lane, int x, int y) {
    const GraphData& data = geometry.Data();
    const auto frames = FramesAtColumn(geometry, x);
    if (!frames || data.Slices == 0) {
        return std::nullopt;
    }
    const auto [firstBin, endBin] = BinsAtRow(geometry, lane, y);
    const std::size_t lastSlice = std::min(data.SliceOf(frames->second - 1), data.SlicesDone);
    std::optional<float> value;
    for (std::size_t s = data.SliceOf(frames->first); s < data.SlicesDone && s <= lastSlice; ++s) {
        const float* row = data.PerChannel[lane].Slice(s, data.Bins);
        const float top = *std::max_element(row + firstBin, row + endBin);
        value = value ? std::max(*value, top) : top;
    }
    return value;
}

namespace {

std::optional<PointReading> ReadPoint(const GraphGeometry& geometry, QPoint point) {
    const std::optional<std::size_t> lane = geometry.LaneAt(point);
    if (!lane) {
        return std::nullopt;
    }
    PointReading reading;
    reading.Channel = *lane;
    reading.Frame = geometry.FrameAtX(point.x() + 0.5);
    reading.Seconds = geometry.Data().Seconds(reading.Frame);
    return reading;
}

} // namespace

std::optional<PointReading> ReadLevels(const GraphGeometry& geometry, QPoint point) {
    std::optional<PointReading> reading = ReadPoint(geometry, point);
    if (reading) {
        reading->Level = geometry.LevelAtY(reading->Channel, point.y() + 0.5);
        reading->LevelDb = 20.0 * std::log10(std::abs(reading->Level));
        reading->Envelope = EnvelopeAt(geometry, reading->Channel, point.x());
    }
    return reading;
}

std::optional<PointReading> ReadSpectrogram(const GraphGeometry& geometry, QPoint point) {
    std::optional<PointReading> reading = ReadPoint(geometry, point);
    if (reading) {
        reading->Hz = geometry.HzAtY(reading->Channel, point.y() + 0.5);
        reading->Db = SpectrumAt(geometry, reading->Channel, point.x(), point.y());
    }
    return reading;
}

} // namespace pelarion::render
