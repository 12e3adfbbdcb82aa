#pragma once

#include "graph_data.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion::graph {

// Fills the envelope columns of GraphData from the range's samples, delivered block after block in frame
// order: lowest, highest and RMS per column and channel.
class EnvelopeBuilder {
public:
    // data's range, columns, coding and channels are set, and PerChannel holds Columns columns each.
    explicit EnvelopeBuilder(GraphData& data);

    // Takes frames interleaved frames (all channels of the file, channel 1 first) that follow those taken so
    // far; frames beyond the range are left out.
    void Add(const std::uint8_t* samples, std::size_t frames);
    // Columns completed so far.
    std::size_t ColumnsDone() const { return column_; }
    // Closes the column in progress, if it holds any frame (a pass that ends early leaves it partial).
    void Finish();

    // The lowest and highest sample of one channel in the frames of the last Add, on the counted scale,
    // infinities included (Low > High where there were none): lets a later look at the same block skip a
    // channel that cannot hold what it looks for.
    struct Extremes {
        double Low = 0.0;
        double High = 0.0;
    };
    const std::vector<Extremes>& BlockExtremes() const { return block_; }

    // The running figures of one channel's column in progress, on the counted scale.
    struct Sums {
        double Min = 0.0;
        double Max = 0.0;
        double Squares = 0.0;
        std::int64_t Count = 0;
    };

private:
    void CloseColumn();

    GraphData& data_;
    std::size_t frameBytes_;
    std::size_t sampleBytes_;
    std::size_t column_ = 0;
    std::int64_t taken_ = 0;     // frames of the range taken in
    std::int64_t columnEnd_ = 0; // relative to the range's start
    std::vector<Sums> sums_;
    std::vector<Extremes> block_;
};

} // namespace pelarion::graph
