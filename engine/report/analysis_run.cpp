#include "report/analysis_run.h"

#include "report/analysis_state.h"
#include "report/result_view.h"
#include "report/wav_header.h"
#include "scan/sample_stats.h"

#include <algorithm>
#include <exception>

namespace pelarion {

namespace {

// Shows the busy pointer for its lifetime; the plain arrow comes back however the run ends.
class BusyPointer {
public:
    explicit BusyPointer(ResultView& view) : view_(view) { view_.SetBusy(true); }
    ~BusyPointer() { view_.SetBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    ResultView& view_;
};

} // namespace

void RunAnalysis(AnalysisState& state, ResultView& view) {
    state.FirstOpen = false;
    BusyPointer busy(view);
    state.ResultText.clear();
    ++state.ResultRun;
    state.FailedFiles = 0;
    const std::int64_t last = std::min<std::int64_t>(
        state.LastFileIndex, static_cast<std::int64_t>(state.SelectedFiles.size()) - 1);
    state.Progress = {0, std::max<std::int64_t>(last + 1, 0), 0.0};
    for (std::int32_t index = 0; index <= last; ++index) {
        state.Progress.FilesDone = index;
        state.Progress.FileDone = 0.0;
        view.ShowProgress(state.Progress);
        try {
            AnalyzeHeader(state, view, index);
            AnalyzeSamples(state, view);
        } catch (const std::exception& failure) {
            // Whatever went wrong with one file, the run goes on with the next.
            state.Format = {};
            state.DataFile.Close();
            state.Outcome.Failure = failure.what();
            state.ResultText += "The analysis failed: " + state.Outcome.Failure + state.CrLf + state.CrLf;
            view.ShowResult();
        }
        if (state.Outcome.Failed()) {
            ++state.FailedFiles;
        }
    }
}

} // namespace pelarion
