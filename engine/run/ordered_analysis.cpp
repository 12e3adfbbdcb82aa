#include "run/ordered_analysis.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace pelarion {

OrderedAnalysis::OrderedAnalysis(Options options)
    : options_(std::move(options)), window_(std::max<std::uint64_t>(1, options_.Window)),
      slots_(static_cast<std::size_t>(window_)), budget_(std::max(1U, options_.Jobs)) {
    const unsigned jobs = std::max(1U, options_.Jobs);
    workers_.reserve(jobs);
    for (unsigned i = 0; i < jobs; ++i) {
        workers_.emplace_back([this] { Work(); });
    }
}

OrderedAnalysis::~OrderedAnalysis() {
    cancel_ = true;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    taskReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void OrderedAnalysis::Submit(WalkStep step) {
    const std::uint64_t sequence = submitted_++;
    const std::lock_guard lock(mutex_);
    if (!step.FolderError.empty()) {
        Slot& slot = slots_[sequence % window_];
        slot.Result = {std::move(step), {}};
        slot.Done = true;
        ++waiting_;
        return;
    }
    slots_[sequence % window_].Result.Step = step;
    tasks_.push_back({sequence, std::move(step.Path)});
    taskReady_.notify_one();
}

std::optional<OrderedResult> OrderedAnalysis::Take(std::optional<std::chrono::milliseconds> timeout) {
    if (InFlight() == 0) {
        return std::nullopt;
    }
    Slot& slot = slots_[taken_ % window_];
    std::unique_lock lock(mutex_);
    const auto done = [&] { return slot.Done; };
    // Woken in batches at first (see Work); after a while, as soon as this result is done, so that a long
    // file's result is handed on when it is ready.
    const auto batched = std::chrono::milliseconds(10);
    if (!resultReady_.wait_for(lock, timeout ? std::min(*timeout, batched) : batched, done)) {
        if (timeout && *timeout <= batched) {
            return std::nullopt;
        }
        awaited_ = taken_;
        bool ready = true;
        if (timeout) {
            ready = resultReady_.wait_for(lock, *timeout - batched, done);
        } else {
            resultReady_.wait(lock, done);
        }
        awaited_.reset();
        if (!ready) {
            return std::nullopt;
        }
    }
    OrderedResult result = std::move(slot.Result);
    slot = {};
    --waiting_;
    lock.unlock();
    ++taken_;

    return result;
}

void OrderedAnalysis::Work() {
    AnalysisOptions analysis;
    analysis.DecimalSeparator = options_.DecimalSeparator;
    analysis.WithReport = options_.WithReport;
    analysis.Quality = options_.Quality;
    analysis.Cancel = &cancel_;
    analysis.Budget = &budget_;
    FileAnalyzer analyzer(std::move(analysis));
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            taskReady_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            if (stopping_) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        FileFigures figures;
        {
            const BudgetPlace place(&budget_, BudgetPlace::Wait::Yes);
            figures = analyzer.Analyze(task.Path);
        }
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[task.Sequence % window_];
            slot.Result.Figures = std::move(figures);
            slot.Done = true;
            ++waiting_;
            // Waking the taker for every file costs more than many a file's analysis: wake it when half the
            // window is done, or when the threads are about to run out of files, or when it has long been
            // waiting for this very result.
            wake = tasks_.empty() || waiting_ * 2 >= window_ || awaited_ == task.Sequence;
        }
        if (wake) {
            resultReady_.notify_one();
        }
    }
}

} // namespace pelarion
