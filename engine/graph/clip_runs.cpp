#include "clip_runs.h"

#include "qc/quality_figures.h"
#include "scan/sample_coding.h"

#include <algorithm>

namespace pelarion::graph {

ClipRunFinder::ClipRunFinder(GraphData& data, int validBits, std::size_t mostRuns)
    : data_(data), rule_(ClipRuleOf(data.Coding, validBits)),
      frameBytes_(data.Channels * BytesPerSample(data.Coding)), sampleBytes_(BytesPerSample(data.Coding)),
      mostRuns_(mostRuns), open_(data.PerChannel.size(), -1) {}

bool ClipRunFinder::MayClip(const EnvelopeBuilder::Extremes& extremes) const {
    if (extremes.Low > extremes.High) {
        return false;
    }
    // The rule clips at and beyond two extremes, so the block's own extremes tell. Compared as doubles, which
    // may round 64-bit values: a rounded value can only seem clipped when it is not (the samples then
    // decide), never the other way round.
    if (rule_.Float) {
        return rule_.Clipped(extremes.Low) || rule_.Clipped(extremes.High);
    }
    return extremes.Low <= static_cast<double>(rule_.Low) || extremes.High >= static_cast<double>(rule_.High);
}

void ClipRunFinder::Add(const std::uint8_t* samples, std::size_t frames,
                        const std::vector<EnvelopeBuilder::Extremes>& extremes) {
    const std::int64_t count =
        std::min<std::int64_t>(static_cast<std::int64_t>(frames), data_.RangeFrames() - taken_);
    if (count <= 0) {
        return;
    }
    const std::int64_t first = data_.BeginFrame + taken_;
    WithCoding(data_.Coding, [&]<typename Coding>() {
        for (std::size_t c = 0; c < open_.size(); ++c) {
            const std::uint8_t* p = samples + c * sampleBytes_;
            if (!MayClip(extremes[c])) {
                if (open_[c] >= 0) {
                    Close(c, first);
                }
                continue;
            }
            std::int64_t open = open_[c];
            for (std::int64_t f = 0; f < count; ++f, p += frameBytes_) {
                if (rule_.Clipped(Coding::Read(p))) {
                    open = open < 0 ? first + f : open;
                } else if (open >= 0) {
                    open_[c] = open;
                    Close(c, first + f);
                    open = -1;
                }
            }
            open_[c] = open;
        }
    });
    taken_ += count;
}

void ClipRunFinder::Finish() {
    for (std::size_t c = 0; c < open_.size(); ++c) {
        if (open_[c] >= 0) {
            Close(c, data_.BeginFrame + taken_);
        }
    }
}

void ClipRunFinder::Close(std::size_t channel, std::int64_t end) {
    const std::int64_t start = open_[channel];
    open_[channel] = -1;
    if (end - start < kClipRunSamples) {
        return;
    }
    std::vector<ClippedRun>& runs = data_.PerChannel[channel].ClippedRuns;
    if (!runs.empty() &&
        data_.ColumnOf(start) == data_.ColumnOf(runs.back().Start + runs.back().Frames - 1)) {
        runs.back().Frames = end - runs.back().Start;
        return;
    }
    if (runs.size() < mostRuns_) {
        if (runs.empty()) {
            runs.reserve(mostRuns_); // once: the plan counted these bytes
        }
        runs.push_back({start, end - start});
    }
}

} // namespace pelarion::graph
