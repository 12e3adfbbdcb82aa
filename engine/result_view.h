#pragma once

#include <string_view>

namespace pelarion {

// What the main window offers the analysis engine, so that the engine needs no window toolkit.
// All calls come from the thread that delivers window events.
class ResultView {
public:
    virtual ~ResultView() = default;

    // Replaces the whole text of the result box with AnalysisState::ResultText; caret and view to the start.
    virtual void ShowResult() = 0;
    // Repaints the main window at once, before returning (the analysis gives the event loop no chance).
    virtual void Refresh() = 0;
    // Draws one complete diagnostic line (UTF-8) on the window's persistent surface, then moves down a line.
    virtual void PrintDiagnostic(std::string_view text) = 0;
    // True: the busy (wait) pointer; false: the plain arrow.
    virtual void SetBusy(bool flag) = 0;
};

} // namespace pelarion
