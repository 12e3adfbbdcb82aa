#include "graph_data.h"

#include "graph_limits.h"

#include <algorithm>

namespace pelarion {

namespace {

__extension__ using Wide = unsigned __int128;

// floor(index * frames / parts), without overflow for any frame count.
std::int64_t Split(std::size_t index, std::int64_t frames, std::size_t parts) {
    if (parts == 0) {
        return 0;
    }
    return static_cast<std::int64_t>(Wide{index} * static_cast<std::uint64_t>(frames) / parts);
}

// The part of [0, frames) split into parts that holds frame: the largest p with Split(p) <= frame.
std::size_t PartOf(std::int64_t frame, std::int64_t frames, std::size_t parts) {
    if (parts == 0 || frames <= 0 || frame < 0) {
        return 0;
    }
    const Wide part =
        ((Wide{static_cast<std::uint64_t>(frame)} + 1) * parts + static_cast<std::uint64_t>(frames) - 1) /
            static_cast<std::uint64_t>(frames) -
        1;
    return static_cast<std::size_t>(std::min<Wide>(part, parts - 1));
}

} // namespace

GraphPlan PlanGraph(std::size_t channels, std::int64_t frames, const GraphOptions& options) {
    using namespace graph;
    GraphPlan plan;
    plan.FftSize = std::clamp(options.FftSize, kSmallestFft, kLargestFft);
    plan.Bins = plan.FftSize / 2 + 1;
    const std::uint64_t fixed = FixedPassBytes(plan.FftSize);
    // Each channel graphed keeps a window's history of samples; very many channels are graphed only as far
    // as those histories stay within their share.
    plan.Channels = std::min({channels, kMostGraphChannels, kHistoryBytes / (plan.FftSize * sizeof(float))});
    if (plan.Channels == 0 || frames <= 0) {
        plan.Channels = frames <= 0 ? 0 : plan.Channels;
        plan.Bytes = fixed;
        return plan;
    }
    const auto count = static_cast<std::uint64_t>(frames);
    const std::uint64_t perChannel = plan.FftSize * sizeof(float) + kChannelAccumulatorBytes;

    plan.Columns = static_cast<std::size_t>(
        std::min<std::uint64_t>({std::clamp<std::size_t>(options.Columns, 1, kMostColumns), count,
                                 kEnvelopeBytes / (plan.Channels * sizeof(EnvelopeColumn))}));

    // Runs of clipped samples: at most one a column (they are joined per column), within their share.
    plan.ClippedRuns = static_cast<std::size_t>(std::min<std::uint64_t>(
        plan.Columns, std::max<std::uint64_t>(1, kClipRunBytes / (plan.Channels * sizeof(ClippedRun)))));

    // Slices closer than a quarter window apart would show nothing new.
    const std::uint64_t quarter = std::max<std::size_t>(1, plan.FftSize / 4);
    const std::uint64_t useful = std::max<std::uint64_t>(1, (count + quarter - 1) / quarter);
    const std::uint64_t held = fixed + plan.Channels * (perChannel + plan.Columns * sizeof(EnvelopeColumn) +
                                                        plan.ClippedRuns * sizeof(ClippedRun));
    const std::uint64_t sliceBytes = plan.Channels * plan.Bins * sizeof(float);
    const std::uint64_t fit = held < kGraphMemoryLimit ? (kGraphMemoryLimit - held) / sliceBytes : 0;
    plan.Slices = static_cast<std::size_t>(
        std::min<std::uint64_t>({std::clamp<std::size_t>(options.MostSlices, 1, kMostSlices), useful, fit}));
    plan.Bytes = held + plan.Slices * sliceBytes;
    return plan;
}

std::int64_t GraphData::ColumnBegin(std::size_t c) const {
    return BeginFrame + Split(c, RangeFrames(), Columns);
}

std::size_t GraphData::ColumnOf(std::int64_t frame) const {
    return PartOf(frame - BeginFrame, RangeFrames(), Columns);
}

std::int64_t GraphData::SliceBegin(std::size_t s) const {
    return BeginFrame + Split(s, RangeFrames(), Slices);
}

std::int64_t GraphData::SliceCentre(std::size_t s) const {
    // The middle of the slice's own frames, so that it lies within them however narrow they are.
    const std::int64_t first = SliceBegin(s);
    return first + (SliceBegin(s + 1) - first) / 2;
}

std::int64_t GraphData::SliceWindowBegin(std::size_t s) const {
    const auto size = static_cast<std::int64_t>(FftSize);
    const std::int64_t latest = std::max<std::int64_t>(EndFrame - size, BeginFrame);
    return std::clamp(SliceCentre(s) - size / 2, BeginFrame, latest);
}

std::size_t GraphData::WindowFrames() const {
    const std::int64_t range = std::max<std::int64_t>(RangeFrames(), 1);
    return static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(FftSize), range));
}

std::size_t GraphData::SliceOf(std::int64_t frame) const {
    return PartOf(frame - BeginFrame, RangeFrames(), Slices);
}

double GraphData::BinHz(std::size_t k) const {
    return FftSize == 0
               ? 0.0
               : static_cast<double>(k) * (SampleRate > 0 ? SampleRate : 1) / static_cast<double>(FftSize);
}

double GraphData::Seconds(double frame) const {
    return frame / (SampleRate > 0 ? SampleRate : 1);
}

std::uint64_t GraphData::Bytes() const {
    std::uint64_t bytes = 0;
    for (const ChannelGraph& c : PerChannel) {
        bytes += c.Envelope.capacity() * sizeof(EnvelopeColumn) + c.Spectrum.capacity() * sizeof(float) +
                 c.ClippedRuns.capacity() * sizeof(ClippedRun);
    }
    return bytes + Levels.capacity() * sizeof(ChannelLevels);
}

} // namespace pelarion
