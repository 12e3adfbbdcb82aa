#pragma once

namespace pelarion {

struct AnalysisState;
class ResultView;

// Analyses SelectedFiles[0 .. LastFileIndex] in order into a fresh ResultText, with the busy pointer
// shown meanwhile (reset whatever happens).
void RunAnalysis(AnalysisState& state, ResultView& view);

} // namespace pelarion
