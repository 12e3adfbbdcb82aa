#pragma once

#include "channel_stats.h"

#include <cstdint>
#include <vector>

namespace pelarion {

struct AnalysisState;
class ResultView;

// What a sample scan found.
struct ScanResult {
    std::vector<ChannelStats> Channels;
    // Frames actually counted (fewer than FrameCount when the file holds fewer samples).
    std::int64_t Frames = 0;
    double FullScale = 32768.0;
};

// Scans the samples of the current file from DataFile's position (whole-file or block-wise as the free
// memory decides), closes DataFile and appends the statistics table.
void AnalyzeSamples(AnalysisState& state, ResultView& view);

// Appends the statistics table, the calculation time and the blank line that ends a file's report,
// then shows the text.
void AppendStatistics(AnalysisState& state, ResultView& view, const ScanResult& scan, float seconds);

} // namespace pelarion
