#include "run/ordered_analysis.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace pelarion {

OrderedAnalysis::OrderedAnalysis(Options options)
    : options_(std::move(options)), window_(std::max<std::uint64_t>(1, options_.Window)),
      slots_(static_cast<std::size_t>(window_)), budget_(std::max(1U, options_.Jobs)) {
    workers_.reserve(std::max(1U, options_.Jobs));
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
        slot.Result = {std::move(step), {}, {}};
        slot.Done = true;
        ++waiting_;
        return;
    }
    tasks_.push_back({sequence, std::move(step)});
    // Workers start as files come, up to Jobs, where a file finds no idle worker. A first file alone starts
    // none: Take analyses it on the calling thread, as a thread's start and the hand-over cost more than a
    // small file's whole analysis (most of a run over one file, on a busy machine).
    if (tasks_.size() > 1 || !workers_.empty()) {
        StartWorkers();
    }
    taskReady_.notify_one();
}

void OrderedAnalysis::StartWorkers() {
    for (std::size_t started = 0;
         workers_.size() < std::max(1U, options_.Jobs) && tasks_.size() > idle_ + started; ++started) {
        workers_.emplace_back([this] { Work(false); });
    }
}

std::optional<OrderedResult> OrderedAnalysis::Take(std::optional<std::chrono::milliseconds> timeout) {
    if (InFlight() == 0) {
        return std::nullopt;
    }
    if (workers_.empty()) {
        // The files submitted have no worker yet (see Submit): analysed here when the caller waits anyway,
        // else by a worker started for them.
        if (!timeout) {
            Work(true);
        } else if (*timeout > std::chrono::milliseconds(0)) {
            const std::lock_guard lock(mutex_);
            StartWorkers();
            taskReady_.notify_all();
        }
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

void OrderedAnalysis::Work(bool whileQueued) {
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
            ++idle_;
            taskReady_.wait(lock, [&] { return stopping_ || !tasks_.empty() || whileQueued; });
            --idle_;
            if (stopping_ || tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        FileFigures figures;
        {
            const BudgetPlace place(&budget_, BudgetPlace::Wait::Yes);
            figures = analyzer.Analyze(task.Step.Path);
        }
        std::string text = options_.Text ? options_.Text(figures) : std::string();
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[task.Sequence % window_];
            slot.Result.Step = std::move(task.Step);
            slot.Result.Figures = std::move(figures);
            slot.Result.Text = std::move(text);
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
