#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "report/report_text.h"
#include "run/ordered_analysis.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

std::string WithoutTimes(const std::string& report) {
    return std::regex_replace(report, std::regex("time = [0-9]+\\.[0-9]{2} sec"), "time = T sec");
}

std::vector<OrderedResult> RunOrdered(const std::vector<WalkStep>& steps, OrderedAnalysis::Options options) {
    OrderedAnalysis analysis(std::move(options));
    std::vector<OrderedResult> results;
    std::size_t next = 0;
    for (;;) {
        while (next < steps.size() && analysis.HasRoom()) {
            analysis.Submit(steps[next++]);
        }
        std::optional<OrderedResult> result = analysis.Take();
        if (!result) {
            break;
        }
        results.push_back(std::move(*result));
    }
    return results;
}

// Files of every kind, large and small, so that threads finish out of order: stereo, mono, missing,
// undecodable, empty files after stereo and mono ones, and folders that could not be read between them.
struct Mix {
    Mix() {
        WavBuilder wma;
        wma.FormatTag = 0x0161;
        wma.Samples.assign(400, 0x55);
        for (int i = 0; i < 40; ++i) {
            WavBuilder b;
            b.Channels = static_cast<std::int16_t>(1 + i % 3);
            b.SampleRate = 8000 + i;
            std::vector<std::int16_t> samples(static_cast<std::size_t>((i % 7) * 20000 + 30));
            for (std::size_t k = 0; k < samples.size(); ++k) {
                samples[k] =
                    static_cast<std::int16_t>((k * 7919 + static_cast<std::size_t>(i)) % 60000 - 30000);
            }
            b.Samples16(samples);
            const std::string name = "f" + std::to_string(i) + ".wav";
            switch (i % 10) {
            case 3:
                Files.push_back({dir.Write(name, {}), {}, {}});
                break;
            case 5:
                Files.push_back({(dir.Path() / "missing.wav").string(), {}, {}});
                break;
            case 7:
                Files.push_back({dir.Write(name, wma.Bytes()), {}, {}});
                break;
            case 8:
                Files.push_back({(dir.Path() / "locked").string(), "Permission denied",
                                 std::make_error_code(std::errc::permission_denied)});
                break;
            default:
                Files.push_back({dir.Write(name, b.Bytes()), {}, {}});
            }
        }
    }
    test::TempDir dir;
    std::vector<WalkStep> Files;
};

TEST(OrderedAnalysis, SameResultsInSubmittedOrderWhateverTheThreadsAndWindow) {
    const Mix mix;
    const std::vector<OrderedResult> one = RunOrdered(mix.Files, {1, 1, ".", true});
    ASSERT_EQ(one.size(), mix.Files.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_EQ(one[i].Step.Path, mix.Files[i].Path);
        EXPECT_EQ(one[i].Step.FolderError, mix.Files[i].FolderError);
    }
    const struct {
        unsigned jobs;
        std::size_t window;
    } rows[] = {{1, 64}, {2, 2}, {2, 64}, {3, 5}, {8, 16}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.jobs) + " jobs, window " + std::to_string(row.window));
        const std::vector<OrderedResult> many = RunOrdered(mix.Files, {row.jobs, row.window, ".", true});
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            EXPECT_EQ(many[i].Step.Path, one[i].Step.Path);
            EXPECT_EQ(WithoutTimes(ReportText(many[i].Figures)), WithoutTimes(ReportText(one[i].Figures)));
            EXPECT_EQ(many[i].Figures.Channels.size(), one[i].Figures.Channels.size());
            EXPECT_EQ(many[i].Figures.Diagnostics, one[i].Figures.Diagnostics);
        }
    }
}

// Written in order through a ReportSequence, the reports are exactly those of one run over all the files
// (made in order, or ahead on the analysing threads), an empty file after a stereo one included (its lines of
// zeros follow the channel count carried over); alone, an empty file shows one line of zeros.
TEST(OrderedAnalysis, ReportsInSequenceGiveTheTextOfOneRun) {
    const Mix mix;
    std::vector<WalkStep> files;
    AnalysisState state;
    for (const WalkStep& step : mix.Files) {
        if (step.FolderError.empty()) {
            files.push_back(step);
            state.SelectedFiles.push_back(step.Path);
        }
    }
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size() - 1);
    test::SilentView view;
    RunAnalysis(state, view);

    // Each text also made ahead on the analysing threads, as the report tool has it made.
    const std::vector<OrderedResult> results =
        RunOrdered(files, {3, 4, ".", true, {}, [](const FileFigures& f) { return ReportText(f); }});
    ReportSequence sequence;
    ReportSequence madeAhead;
    std::string text;
    bool emptyAfterStereo = false;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const FileFigures& f = results[i].Figures;
        const std::string inSequence = sequence.Next(f);
        EXPECT_EQ(madeAhead.Next(f, results[i].Text), inSequence) << f.Path;
        text += inSequence;
        if (f.State == FileState::Empty) {
            EXPECT_EQ(f.Channels.size(), 1u);
            emptyAfterStereo = emptyAfterStereo || inSequence != ReportText(f);
        } else {
            EXPECT_EQ(inSequence, ReportText(f));
        }
    }
    EXPECT_EQ(WithoutTimes(text), WithoutTimes(state.ResultText));
    EXPECT_TRUE(emptyAfterStereo); // the mix holds one
}

TEST(OrderedAnalysis, TakeWithATimeoutAndNothingUnderWay) {
    OrderedAnalysis analysis({2, 4, ".", false});
    EXPECT_EQ(analysis.InFlight(), 0u);
    EXPECT_FALSE(analysis.Take(std::chrono::milliseconds(0)));
    EXPECT_FALSE(analysis.Take());
    analysis.Submit({"/nonexistent/x.wav", {}, {}});
    EXPECT_TRUE(analysis.HasRoom());
    const std::optional<OrderedResult> result = analysis.Take();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Figures.State, FileState::CannotOpen);
    EXPECT_EQ(analysis.InFlight(), 0u);
}

// A single file is analysed by the taker when it waits anyway, and by a worker started for it when the taker
// only waits a while (a progress line between waits) or not at all (output flushed first); a second file
// starts workers. Every way ends with the file's result.
TEST(OrderedAnalysis, AFirstFileAloneIsTakenWhicheverWayTheTakerWaits) {
    const Mix mix;
    const WalkStep& file = mix.Files.front();
    using Waits = std::vector<std::optional<std::chrono::milliseconds>>;
    const struct Row {
        const char* name;
        Waits waits;
    } rows[] = {
        {"waits as long as it takes", {std::nullopt}},
        {"waits a while, again and again", {std::chrono::milliseconds(50)}},
        {"looks first, then waits", {std::chrono::milliseconds(0), std::nullopt}},
        {"looks first, then waits a while", {std::chrono::milliseconds(0), std::chrono::milliseconds(50)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OrderedAnalysis analysis({2, 4, ".", false});
        analysis.Submit(file);
        std::optional<OrderedResult> result;
        // The last way of waiting is repeated until the result comes (within 5 s at the most).
        for (std::size_t i = 0; !result && i < 100; ++i) {
            result = analysis.Take(row.waits[std::min(i, row.waits.size() - 1)]);
        }
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Step.Path, file.Path);
        EXPECT_EQ(analysis.InFlight(), 0u);
        EXPECT_FALSE(analysis.Take());
    }
}

// Stopped with files still under way (a reader that gives up early): the threads end, nothing hangs.
TEST(OrderedAnalysis, EndsWithFilesUnderWay) {
    const Mix mix;
    OrderedAnalysis analysis({2, 64, ".", false});
    for (const WalkStep& step : mix.Files) {
        analysis.Submit(step);
    }
    EXPECT_TRUE(analysis.Take());
}

} // namespace
} // namespace pelarion
