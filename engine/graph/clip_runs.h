#pragma once

#include "envelope_builder.h"
#include "graph_data.h"
#include "qc/clip_rule.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion::graph {

// Finds, per channel graphed, the runs of at least kClipRunSamples clipped samples in a row (by the one
// ClipRule, as the quality figures judge them) in the range's samples, delivered block after block in
// frame order, into ChannelGraph::ClippedRuns. Memory stays bounded: a run that starts in the envelope
// column where the last one kept ends is joined with it (a picture shows one mark a column anyway), and
// at most mostRuns runs are kept per channel, the first ones.
class ClipRunFinder {
public:
    // data's range, columns, coding and channels are set. validBits: as ClipRuleOf takes them.
    ClipRunFinder(GraphData& data, int validBits, std::size_t mostRuns);

    // Takes frames interleaved frames that follow those taken so far; frames beyond the range are left out.
    // extremes: those of the same frames per channel (EnvelopeBuilder::BlockExtremes), so that a channel
    // whose extremes are not clipped is passed over without a look at its samples.
    void Add(const std::uint8_t* samples, std::size_t frames,
             const std::vector<EnvelopeBuilder::Extremes>& extremes);
    // Closes the runs still open where the samples ended.
    void Finish();

private:
    void Close(std::size_t channel, std::int64_t end);
    // Whether a channel with these extremes may hold a clipped sample.
    bool MayClip(const EnvelopeBuilder::Extremes& extremes) const;

    GraphData& data_;
    ClipRule rule_;
    std::size_t frameBytes_;
    std::size_t sampleBytes_;
    std::size_t mostRuns_;
    std::int64_t taken_ = 0; // frames of the range taken in
    // Per channel: the first frame of the run of clipped samples in progress, or -1.
    std::vector<std::int64_t> open_;
};

} // namespace pelarion::graph
