/*
 * Runs RunAnalysis over real WAV files written to a temporary folder, and checks three things: the
 * report text it builds in AnalysisState, the order of calls it makes on a recording view, and its
 * progress reports. The RunTest fixture writes one-sample mono files and selects them through
 * Choose. It then reads the report back as the list of files it names. ProgressView keeps only the
 * progress reports of a run. Each test sets SelectedFiles and LastFileIndex before calling
 * RunAnalysis, and a second run on the same state replaces the earlier text rather than adding to
 * it.
 */
#include "recording_view.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

class RunTest : public ::testing::Test {
protected:
    void Choose(const std::vector<std::string>& paths) {
        state.SelectedFiles = paths;
        // LastFileIndex is inclusive, so three paths give 2 and an empty list gives -1.
        state.LastFileIndex = static_cast<std::int32_t>(paths.size()) - 1;
    }
    // Each file holds a single 16-bit sample, so the files differ in content as well as in name.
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
            // "Filename:\t" is 10 characters long, so the path starts right after it and runs up
            // to the next "\r\n".
            const std::size_t start = at + 10;
            names.push_back(state.ResultText.substr(start, state.ResultText.find("\r\n", start) - start));
        }
        return names;
    }

    test::TempDir dir;
    AnalysisState state;
    // Declared after state, so state is already built when the view is constructed with it.
    test::RecordingView view{state};
};

TEST_F(RunTest, ReportsEveryFileInOrderBetweenBusyPointers) {
    // The names are out of alphabetical order to show that the report keeps the order of
    // selection.
    const std::vector<std::string> paths = {File("c.wav", 1), File("a.wav", 2), File("b.wav", 3)};
    state.FirstOpen = true;
    Choose(paths);
    RunAnalysis(state, view);
    EXPECT_FALSE(state.FirstOpen);
    EXPECT_EQ(NamedFiles(), paths);
    // The busy pointer is set once before the first file and cleared once after the last, not once
    // per file.
    EXPECT_EQ(view.BusyCalls, (std::vector<bool>{true, false}));
    // Nothing reaches the view before busy is set, and nothing reaches it after busy is cleared.
    EXPECT_EQ(view.Calls.front(), "busy:1");
    EXPECT_EQ(view.Calls.back(), "busy:0");
    // Each header is shown and painted before its samples are scanned.
    EXPECT_EQ(view.Refreshes, 3);
    // Two shows per file, so three files give six.
    EXPECT_EQ(view.Shown.size(), 6u);
    // Each report ends in an empty line, so the whole text ends with "\r\n\r\n".
    const std::string& endsWithBlank = state.ResultText;
    EXPECT_EQ(endsWithBlank.substr(endsWithBlank.size() - 4), "\r\n\r\n");
}

TEST_F(RunTest, SecondRunStartsFromAnEmptyText) {
    Choose({File("a.wav", 1), File("b.wav", 2), File("c.wav", 3)});
    RunAnalysis(state, view);
    const std::string second = File("d.wav", 4);
    Choose({second});
    // Cleared so that front() is the first show of the second run; rfind at position 0 tests that
    // this show starts with the new file's header.
    view.Shown.clear();
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles(), std::vector<std::string>{second});
    EXPECT_EQ(view.Shown.front().rfind("Filename:\t" + second, 0), 0u);
}

TEST_F(RunTest, UnreadableFileIsReportedAndTheRunGoesOn) {
    const std::string missing = (dir.Path() / "vanished.wav").string();
    const std::string folder = (dir.Path() / "y.wav").string();
    std::filesystem::create_directory(folder);
    const std::string good = File("good.wav", 5);
    Choose({missing, folder, good});
    RunAnalysis(state, view);
    // Files that cannot be opened still get their "Filename:" line and keep their place in the
    // order.
    EXPECT_EQ(NamedFiles(), (std::vector<std::string>{missing, folder, good}));
    EXPECT_NE(state.ResultText.find("Filename:\t" + missing +
                                    "\r\nCannot open the file: No such file or directory\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(state.ResultText.find("Filename:\t" + folder +
                                    "\r\nCannot open the file: is a folder, not a file\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(state.ResultText.find("Filename:\t" + good + "\r\nFilelength:"), std::string::npos);
    // The missing file and the folder count as failed; the good file does not.
    EXPECT_EQ(state.FailedFiles, 2);
    EXPECT_EQ(view.BusyCalls, (std::vector<bool>{true, false}));
}

TEST_F(RunTest, BoundIsTheLastIndexWithinTheList) {
    Choose({File("a.wav", 1), File("b.wav", 2)});
    state.LastFileIndex = 0;
    RunAnalysis(state, view);
    // LastFileIndex 0 limits the run to the first file even though two are selected.
    EXPECT_EQ(NamedFiles().size(), 1u);
    state.LastFileIndex = 5; // beyond the list: only what is there
    RunAnalysis(state, view);
    EXPECT_EQ(NamedFiles().size(), 2u);
}

} // namespace
} // namespace pelarion

namespace pelarion {
namespace {

// Records what a run reports of its progress.
class ProgressView final : public ResultView {
public:
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view) override {}
    void SetBusy(bool) override {}
    // Only progress reports are kept; every other view call does nothing.
    void ShowProgress(const RunProgress& progress) override { Reports.push_back(progress); }
    std::vector<RunProgress> Reports;
};

TEST(RunProgress, FilesBeforeEachFileAndSharesWithinScans) {
    test::TempDir dir;
    WavBuilder small;
    small.Samples16({1, 2});
    WavBuilder large;
    large.DataLen = 48u << 20; // 48 MiB of silence: the file is extended with zeros below
    const std::string largePath = dir.Write("large.wav", large.Bytes());
    // 44 header bytes plus the 48 MiB that DataLen announces.
    ASSERT_EQ(::truncate(largePath.c_str(), 44 + (48 << 20)), 0);
    // Before each file (0 of 3 done, 1, 2); within a scan after its first block of 256 KiB (a small file
    // read at once has none) and after each further 16 MiB.
    const struct {
        // The free memory the FixedPlatform reports. The two expected lists differ only in "0:3"
        // and "2:3": with 0, each small file also reports a full share within its own scan, which
        // does not happen at kFreeMemoryCap.
        std::int64_t FreeMemory;
        std::vector<std::string> Seen;
    } cases[] = {
        {kFreeMemoryCap, {"0:0", "1:0", "1:0", "1:1", "1:2", "2:0"}},
        {0, {"0:0", "0:3", "1:0", "1:0", "1:1", "1:2", "2:0", "2:3"}},
    };
    for (const auto& [freeMemory, expected] : cases) {
        SCOPED_TRACE(freeMemory);
        const test::FixedPlatform platform(freeMemory);
        AnalysisState state;
        state.System = &platform;
        state.SelectedFiles = {dir.Write("a.wav", small.Bytes()), largePath,
                               dir.Write("c.wav", small.Bytes())};
        state.LastFileIndex = 2;
        ProgressView view;
        RunAnalysis(state, view);
        std::vector<std::string> seen;
        for (const RunProgress& p : view.Reports) {
            EXPECT_EQ(p.Files, 3);
            // FileDone is a share from 0 to 1; multiplied by 3 and truncated, it gives thirds. For
            // example, 16 MiB + 256 KiB of 48 MiB is about 0.34, which reads as 1.
            seen.push_back(std::to_string(p.FilesDone) + ":" +
                           std::to_string(static_cast<int>(p.FileDone * 3)));
        }
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
} // namespace pelarion
