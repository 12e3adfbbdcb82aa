#include "quality_worker.h"

#include "graph_worker.h"
#include "run/thread_budget.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace pelarion::ui {

namespace {

// The threads of one run share its list: each takes the next file not taken yet. The last thread to end
// delivers the final call, after every file's own.
class ThreadedQualityJob final : public QualityJob {
public:
    ThreadedQualityJob(QObject* receiver, std::vector<std::string> paths, QualityDelivery deliver)
        : m_receiver(receiver), m_paths(std::move(paths)), m_deliver(std::move(deliver)) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        m_budget = std::make_unique<ThreadBudget>(cores);
        const std::size_t threads = std::clamp<std::size_t>(m_paths.size(), 1, cores);
        m_running.store(threads);
        m_threads.reserve(threads);
        for (std::size_t thread = 0; thread < threads; ++thread) {
            m_threads.emplace_back([this] { work(); });
        }
    }
    ~ThreadedQualityJob() override {
        cancel();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    ThreadedQualityJob(const ThreadedQualityJob&) = delete;
    ThreadedQualityJob& operator=(const ThreadedQualityJob&) = delete;

    void cancel() override { m_cancel.store(true, std::memory_order_relaxed); }

private:
    void work() {
        AnalysisOptions options;
        options.Cancel = &m_cancel;
        options.Budget = m_budget.get();
        options.Quality = QualityOptions{};
        FileAnalyzer analyzer(options);
        while (!m_cancel.load(std::memory_order_relaxed)) {
            const std::size_t index = m_next.fetch_add(1);
            if (index >= m_paths.size()) {
                break;
            }
            std::shared_ptr<const FileFigures> figures;
            {
                // A place of the budget while the file is analysed: a helper for a large file runs only
                // where another thread is idle.
                const BudgetPlace place(m_budget.get(), BudgetPlace::Wait::Yes);
                figures = std::make_shared<const FileFigures>(analyzer.Analyze(m_paths[index]));
            }
            // A file cut short by the cancel is not measured; it is not delivered as if it were.
            if (m_cancel.load(std::memory_order_relaxed)) {
                break;
            }
            postTo(m_receiver, [deliver = m_deliver, index, figures] { deliver(index, figures, false); });
        }
        if (m_running.fetch_sub(1) == 1) {
            postTo(m_receiver, [deliver = m_deliver] { deliver(0, nullptr, true); });
        }
    }

    QObject* m_receiver;
    std::vector<std::string> m_paths;
    QualityDelivery m_deliver;
    std::unique_ptr<ThreadBudget> m_budget;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_running{0};
    std::vector<std::thread> m_threads;
};

class ThreadedQualityJobs final : public QualityJobs {
public:
    explicit ThreadedQualityJobs(QObject* receiver) : m_receiver(receiver) {}

    std::unique_ptr<QualityJob> start(std::vector<std::string> paths, QualityDelivery deliver) override {
        return std::make_unique<ThreadedQualityJob>(m_receiver, std::move(paths), std::move(deliver));
    }

private:
    QObject* m_receiver;
};

} // namespace

std::unique_ptr<QualityJobs> threadedQualityJobs(QObject* receiver) {
    return std::make_unique<ThreadedQualityJobs>(receiver);
}

} // namespace pelarion::ui
