#pragma once

#include "sample_counter.h"

namespace pelarion {

struct AnalysisState;
class ResultView;

// Counts the samples of the current file as AnalyzeHeader's SampleFormat says (read whole-file or
// block-wise as the free memory decides, or decoded block by block), closes DataFile and appends the
// statistics table; for samples that cannot be decoded, a line that says so in its place.
void AnalyzeSamples(AnalysisState& state, ResultView& view);

// Appends the statistics table, the calculation time and the blank line that ends a file's report,
// then shows the text.
void AppendStatistics(AnalysisState& state, ResultView& view, const ScanResult& scan, float seconds);

} // namespace pelarion
