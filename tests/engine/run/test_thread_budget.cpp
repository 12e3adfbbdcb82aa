// The run's budget of busy threads: places up to the number given, a helper only where one is free.
#include "figures/file_figures.h"
#include "report/figure_rows.h"
#include "run/thread_budget.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pelarion {
namespace {

TEST(ThreadBudget, PlacesUpToTheNumberGivenAndWaitersWakeOnRelease) {
    ThreadBudget budget(2);
    {
        const BudgetPlace first(&budget, BudgetPlace::Wait::Yes);
        const BudgetPlace second(&budget, BudgetPlace::Wait::No);
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(second.Held());
        const BudgetPlace third(&budget, BudgetPlace::Wait::No);
        EXPECT_FALSE(third.Held()); // no place free: no helper
    }
    // The places came back with their holders.
    budget.Acquire();
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        const BudgetPlace place(&budget, BudgetPlace::Wait::Yes);
        got = true;
    });
    const BudgetPlace other(&budget, BudgetPlace::Wait::No);
    EXPECT_TRUE(other.Held());
    budget.Release(); // the waiter's turn
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_FALSE(BudgetPlace(nullptr, BudgetPlace::Wait::Yes).Held()); // no budget, nothing held
}

// A file large enough for two threads is counted by one where the budget has no place free, with the same
// figures (the split is exact, so only the threads differ).
TEST(ThreadBudget, ALargeFileWithoutAFreePlaceIsCountedByOneThreadAlike) {
    test::TempDir dir;
    test::WavBuilder b;
    b.Samples.resize(std::size_t{48} << 20);
    for (std::size_t i = 0; i < b.Samples.size(); ++i) {
        b.Samples[i] = static_cast<std::uint8_t>(i * 2654435761U >> 11);
    }
    const std::string path = dir.Write("large.wav", b.Bytes());
    const FileFigures free = FileAnalyzer().Analyze(path);
    ThreadBudget budget(1);
    const BudgetPlace mine(&budget, BudgetPlace::Wait::Yes); // the worker's own place: none left over
    AnalysisOptions options;
    options.Budget = &budget;
    const FileFigures alone = FileAnalyzer(options).Analyze(path);
    EXPECT_EQ(TsvRows(alone), TsvRows(free));
    EXPECT_EQ(alone.State, FileState::Ok);
}

} // namespace
} // namespace pelarion
