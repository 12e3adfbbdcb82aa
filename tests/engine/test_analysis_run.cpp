/*
 * Tests for RunAnalysis, each run against temporary WAV files and a recording view. The fixture
 * fills the state's file list and inclusive last index, then reads the result text back as the
 * ordered list of file names it reports. The tests check that files are reported in list order and
 * never sorted, that read failures are reported while the run goes on, that each run rebuilds the
 * text, and that the busy pointer is set on first and cleared last.
 */
#include "analysis_run.h"
#include "analysis_state.h"
#include "recording_view.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

class RunTest : public ::testing::Test {
protected:
    void Choose(const std::vector<std::string>& paths) {
        state.SelectedFiles = paths;
        // The index is inclusive, so three paths give 2 and an empty list gives -1.
        state.LastFileIndex = static_cast<std::int32_t>(paths.size()) - 1;
    }
    // Writes a mono file holding one 16-bit sample and returns its full path.
    std::string File(const std::string& name, std::int16_t value) {
        WavBuilder b;
        b.Channels = 1;
        b.Samples16({value});
        return dir.Write(name, b.Bytes());
    }
    // Reports start with their "Filename:" line; returns the files named, in order.
    std::vector<std::string> NamedFiles() const {
        std::vector<std::string> names;
        for (std::size_t at = state.ResultText.find("Filename:\t"); at != std::string::npos;
             at = state.ResultText.find("Filename:\t", at + 1)) {
            // Skips the 10 characters of "Filename:\t", so the name starts right after the tab.
            const std::size_t start = at + 10;
            names.push_back(state.ResultText.substr(start, state.ResultText.find("\r\n", start) - start));
        }
        return names;
    }

    test::TempDir dir;
    AnalysisState state;
    // Declared after state so that state is built before the view binds to it.
    test::RecordingView view{state};
};

TEST_F(RunTest, ReportsEveryFileInOrderBetweenBusyPointers) {
    // Given as c, a, b so that a sorted report would fail the order check.
    const std::vector<std::string> paths = {File("c.wav", 1), File("a.wav", 2), File("b.wav", 3)};
    state.FirstOpen = true;
    Choose(paths);
    RunAnalysis(state, view);
    EXPECT_FALSE(state.FirstOpen);
    EXPECT_EQ(NamedFiles(), paths);
    EXPECT_EQ(view.BusyCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(view.Calls.front(), "busy:1");
    EXPECT_EQ(view.Calls.back(), "busy:0");
    // Each header is shown and painted before its samples are scanned.
    EXPECT_EQ(view.Refreshes, 3);
    // Three files give two shown texts each.
    EXPECT_EQ(view.Shown.size(), 6u);
    const std::string& endsWithBlank = state.ResultText;
    EXPECT_EQ(endsWithBlank.substr(endsWithBlank.size() - 4), "\r\n\r\n");
}

TEST_F(RunTest, SecondRunStartsFromAnEmptyText) {
    Choose({File("a.wav", 1), File("b.wav", 2), File("c.wav", 3)});
    RunAnalysis(state, view);
    const std::string second = File("d.wav", 4);
    Choose({second});
    // Cleared so that front() holds the second run's first text.
    view.Shown.clear();
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles(), std::vector<std::string>{second});
    EXPECT_EQ(view.Shown.front().rfind("Filename:\t" + second, 0), 0u);
}

TEST_F(RunTest, UnreadableFileIsReportedAndTheRunGoesOn) {
    // Never created, so opening it fails.
    const std::string missing = (dir.Path() / "vanished.wav").string();
    const std::string folder = (dir.Path() / "y.wav").string();
    std::filesystem::create_directory(folder);
    const std::string good = File("good.wav", 5);
    Choose({missing, folder, good});
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles(), (std::vector<std::string>{missing, folder, good}));
    EXPECT_NE(state.ResultText.find("Filename:\t" + missing +
                                    "\r\nCannot open the file: No such file or directory\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(state.ResultText.find("Filename:\t" + folder +
                                    "\r\nCannot open the file: is a folder, not a file\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(state.ResultText.find("Filename:\t" + good + "\r\nFilelength:"), std::string::npos);
    EXPECT_EQ(state.FailedFiles, 2);
    EXPECT_EQ(view.BusyCalls, (std::vector<bool>{true, false}));
}

TEST_F(RunTest, BoundIsTheLastIndexWithinTheList) {
    Choose({File("a.wav", 1), File("b.wav", 2)});
    state.LastFileIndex = 0;
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles().size(), 1u);
    // Five is clamped to the last index, 1, so both files are reported.
    state.LastFileIndex = 5; // beyond the list: only what is there
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles().size(), 2u);
}

} // namespace
} // namespace pelarion
