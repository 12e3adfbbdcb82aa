#pragma once

#include <cstdint>
#include <string>

namespace pelarion {

struct AnalysisState;
class ResultView;

// Opens SelectedFiles[index] as DataFile, appends the file's header lines to ResultText, prints the
// format diagnostics, sets Channels, BitsPerSample, SampleRate and FrameCount and leaves DataFile at
// the first sample byte; then shows and paints the text.
void AnalyzeHeader(AnalysisState& state, ResultView& view, std::int32_t index);

// The same for a DataFile that is already open (a file, or bytes in memory), reported under the name
// path. Expects the Format and Outcome of a new file, as AnalyzeHeader leaves them before it calls this
// (and as a fresh AnalysisState has them); decides Format for the scan.
void ReportHeader(AnalysisState& state, ResultView& view, const std::string& path);

} // namespace pelarion
