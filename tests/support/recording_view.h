#pragma once

#include "report/analysis_state.h"
#include "report/result_view.h"

#include <string>
#include <vector>

namespace pelarion::test {

// A ResultView that records every call, with the text shown at each ShowResult.
class RecordingView final : public ResultView {
public:
    explicit RecordingView(const AnalysisState& state) : state_(state) {}

    void ShowResult() override;
    void Refresh() override;
    void PrintDiagnostic(std::string_view text) override;
    void SetBusy(bool flag) override;

    std::vector<std::string> Shown; // ResultText at each ShowResult
    int Refreshes = 0;
    std::vector<std::string> Diagnostics;
    std::vector<bool> BusyCalls;
    // Every call in order: "show", "refresh", "diag", "busy:1", "busy:0".
    std::vector<std::string> Calls;

private:
    const AnalysisState& state_;
};

} // namespace pelarion::test
