#pragma once

#include "analysis_state.h"
#include "channel_figures.h"
#include "result_view.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelarion {

enum class FileState {
    Ok,          // the figures count every sample the file holds
    CannotOpen,  // no figures: the file could not be opened
    ReadError,   // the figures count the samples read before a read failed
    Undecodable, // no figures: the samples are coded in a way nothing here decodes
    Failed,      // no figures: the analysis itself failed
    Empty,       // no figures: the file has no bytes
    NotWav,      // no figures unless samples were found all the same: not a WAV file
    HeaderCut,   // no figures: the file ends inside its header
    NoData,      // no figures: no sample data found
    DataCut,     // the figures count the frames that are there, fewer than the data chunk announces
};

// What the analysis of one file found, as data: the same facts as its report, unrounded.
struct FileFigures {
    std::string Path;
    FileState State = FileState::Ok;
    // Why, for every state but Ok.
    std::string Reason;
    // Whether the header was read; only then do the four format facts below belong to the file.
    bool HeaderRead = false;
    std::int64_t ChannelCount = 0;
    std::int64_t SampleRate = 0;
    std::int64_t Bits = 0;
    // The frames the playing time counts.
    std::int64_t Frames = 0;
    // The frames counted for the figures, and (DataCut) the frames the data chunk announces.
    std::int64_t CountedFrames = 0;
    std::int64_t AnnouncedFrames = 0;
    // The lines of the report's table; none when the report shows no table.
    std::vector<ChannelFigures> Channels;
    // The file's report text and the notices a window would draw, in order.
    std::string Report;
    std::vector<std::string> Diagnostics;

    // Anything but Ok: the file could not be analysed completely, or its form is damaged.
    bool Failed() const { return State != FileState::Ok; }
};

// A ResultView that keeps the diagnostic lines and shows nothing.
class CollectingView final : public ResultView {
public:
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view text) override { Lines.emplace_back(text); }
    void SetBusy(bool) override {}

    std::vector<std::string> Lines;
};

// Analyses one file after another with one AnalysisState of its own (so that one analyzer per thread can
// run beside others), each file as a run of its own.
class FileAnalyzer {
public:
    explicit FileAnalyzer(std::string decimalSeparator = ".");

    // channelsBefore: the channel count an earlier file left in a run of several files. A file whose
    // header is never read (an empty file) shows two lines of zeros when it is 2, one otherwise.
    FileFigures Analyze(const std::string& path, std::int64_t channelsBefore = 0);

    AnalysisState& State() { return state_; }

private:
    AnalysisState state_;
    CollectingView view_;
};

} // namespace pelarion
