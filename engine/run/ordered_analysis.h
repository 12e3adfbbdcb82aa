#pragma once

#include "figures/file_figures.h"
#include "run/folder_walk.h"
#include "run/thread_budget.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelarion {

// A step of the walk (a file, or a folder that could not be read) and, for a file, what its analysis found.
struct OrderedResult {
    WalkStep Step;
    FileFigures Figures;
    // What Options::Text made of the figures (empty without it, and for a folder that could not be read).
    std::string Text;
};

// Analyses files on several threads and hands the results back strictly in the order the files were
// submitted. Each thread owns a FileAnalyzer; at most Window results are
// under way or waiting, so memory stays bounded however many files pass through. Submit and Take are
// called from one thread, which is free to walk folders and write output between them. Destroyed with
// files under way, it cancels them (AnalysisOptions::Cancel) rather than wait for them.
class OrderedAnalysis {
public:
    struct Options {
        unsigned Jobs = 1;
        std::size_t Window = 32;
        std::string DecimalSeparator = ".";
        // Whether the figures keep what the report text needs (AnalysisOptions::WithReport).
        bool WithReport = false;
        // Set, the quality-control figures too (AnalysisOptions::Quality).
        std::optional<QualityOptions> Quality{};
        // Set, the text a result is written as, made on the analysing thread as soon as the file is done:
        // the thread that takes the results in order then only writes them, and does not hold back the
        // others on a run over many small files.
        std::function<std::string(const FileFigures&)> Text{};
    };

    explicit OrderedAnalysis(Options options);
    ~OrderedAnalysis();
    OrderedAnalysis(const OrderedAnalysis&) = delete;
    OrderedAnalysis& operator=(const OrderedAnalysis&) = delete;

    // The run's budget of busy threads, Jobs places: each worker holds one while it analyses a file, a
    // large file gets a helper thread only where one is free, and others (the report tool's drawing
    // threads) may take places from it too.
    ThreadBudget& Budget() { return budget_; }

    // Whether another step may be submitted (fewer than Window under way or waiting).
    bool HasRoom() const { return submitted_ - taken_ < window_; }
    // Steps submitted and not yet taken.
    std::uint64_t InFlight() const { return submitted_ - taken_; }
    // Queues a step; a folder that could not be read is passed on as it is. Only when HasRoom().
    void Submit(WalkStep step);
    // The result of the oldest step not yet taken, once it is done; nullopt when none is under way, or
    // when it is not done within timeout (no timeout: wait as long as it takes).
    std::optional<OrderedResult> Take(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

private:
    struct Slot {
        bool Done = false;
        OrderedResult Result;
    };
    struct Task {
        std::uint64_t Sequence;
        WalkStep Step;
    };

    // Analyses the queued files; a worker waits for more until the end, the taker (whileQueued) returns
    // once none is queued.
    void Work(bool whileQueued);
    // Starts workers for the queued files that no idle worker waits for, up to Jobs. Under mutex_.
    void StartWorkers();

    Options options_;
    std::uint64_t window_;
    std::mutex mutex_;
    std::condition_variable taskReady_;
    std::condition_variable resultReady_;
    std::deque<Task> tasks_;
    std::vector<Slot> slots_;
    bool stopping_ = false;
    // The result Take waits for, once it has waited long enough to be woken as soon as that one is done.
    std::optional<std::uint64_t> awaited_;
    std::atomic<bool> cancel_{false};
    ThreadBudget budget_;
    // Results done and not yet taken.
    std::uint64_t waiting_ = 0;
    // Workers waiting for a task.
    std::size_t idle_ = 0;
    // Touched by the submitting thread only.
    std::uint64_t submitted_ = 0;
    std::uint64_t taken_ = 0;
    std::vector<std::thread> workers_;
};

} // namespace pelarion
