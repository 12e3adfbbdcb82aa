#pragma once

#include <cstdint>
#include <string_view>

namespace pelarion {

// How far a run has come: files done of the files chosen, and the share of the current file's samples
// counted so far (0 to 1).
struct RunProgress {
    std::int64_t FilesDone = 0;
    std::int64_t Files = 0;
    double FileDone = 0.0;
};

// What the main window offers the analysis engine, so that the engine needs no window toolkit.
// All calls come from the thread that delivers window events.
class ResultView {
public:
    virtual ~ResultView() = default;

    // Shows AnalysisState::ResultText in the result box in place of what it showed; caret and view to the
    // start. Within a run (AnalysisState::ResultRun) the text only grows, so a view may add just the part
    // that is new since its last call, as long as the box still holds what it showed.
    virtual void ShowResult() = 0;
    // Repaints the main window at once, before returning (the analysis gives the event loop no chance).
    virtual void Refresh() = 0;
    // Draws one complete diagnostic line (UTF-8) on the window's persistent surface, then moves down a line.
    virtual void PrintDiagnostic(std::string_view text) = 0;
    // True: the busy (wait) pointer; false: the plain arrow.
    virtual void SetBusy(bool flag) = 0;
    // Called before each file and, for large files, now and then during the scan; a view that shows
    // progress decides how often to paint it. Nothing by default.
    virtual void ShowProgress(const RunProgress& progress) { (void)progress; }
};

} // namespace pelarion
