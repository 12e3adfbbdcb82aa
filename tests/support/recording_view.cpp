#include "recording_view.h"

namespace pelarion::test {

void RecordingView::ShowResult() {
    Shown.push_back(state_.ResultText);
    Calls.emplace_back("show");
}

void RecordingView::Refresh() {
    ++Refreshes;
    Calls.emplace_back("refresh");
}

void RecordingView::PrintDiagnostic(std::string_view text) {
    Diagnostics.emplace_back(text);
    Calls.emplace_back("diag");
}

void RecordingView::SetBusy(bool flag) {
    BusyCalls.push_back(flag);
    Calls.emplace_back(flag ? "busy:1" : "busy:0");
}

} // namespace pelarion::test
