#pragma once

#include "graph_data.h"
#include "loudness_data.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelarion::ui {

// Background work for the graphs window that can be asked to stop. Its last delivery comes whether it
// was stopped or not.
class GraphJob {
public:
    virtual ~GraphJob() = default;
    // Asks the work to stop at its next check; returns at once.
    virtual void cancel() = 0;
};

// Work on a thread of its own that the window can stop at any time. The work hands its results to the
// window's thread by queued calls on a receiver (see postTo), so the window never waits for it. The
// destructor stops the work and waits for the thread: a worker never outlives what it reads or writes.
class GraphWorker final : public GraphJob {
public:
    using Work = std::function<void(const std::atomic<bool>& cancel)>;

    explicit GraphWorker(Work work);
    ~GraphWorker() override;
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    void cancel() override { m_cancel.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

// Runs call on receiver's thread once its event loop gets to it; nothing happens if receiver is gone by
// then. Safe from any thread as long as receiver outlives the call of postTo itself (the window waits for
// its workers before it goes).
void postTo(QObject* receiver, std::function<void()> call);

// A graph pass over the file at path on a worker: partial data at most every few tenths of a second while
// it runs (copies, so the window may keep them), then the final data once, also after a cancel (Done, or
// why not). All arrive through deliver on receiver's thread, each the window's own; final is true for the
// last.
using GraphDelivery = std::function<void(std::shared_ptr<GraphData> data, bool final)>;
std::unique_ptr<GraphWorker> startGraphPass(QObject* receiver, const std::string& path,
                                            const GraphOptions& options, GraphDelivery deliver);

// The loudness of the file at path on a worker (the quality pass, which keeps its curve): delivered once,
// also after a cancel (Done, or why not), on receiver's thread.
using LoudnessDelivery = std::function<void(std::shared_ptr<LoudnessData> data)>;
std::unique_ptr<GraphWorker> startLoudnessPass(QObject* receiver, const std::string& path,
                                               LoudnessDelivery deliver);

// Whether each file can be graphed at all: its header is read (and a decoder set up), but no samples.
// deliver gets each file's index and, for a file without graphs, why (empty for a file that has them); at
// the end, cancelled or not, it is called once more with final true.
using SurveyDelivery = std::function<void(std::size_t index, const std::string& reason, bool final)>;
std::unique_ptr<GraphWorker> startSurvey(QObject* receiver, std::vector<std::string> paths,
                                         SurveyDelivery deliver);

// What starts the graphs window's background work: graph passes, loudness passes and surveys, delivered on
// the receiver's thread. The window's model runs them on worker threads (threadedGraphJobs); a test may
// answer them itself on its own thread, but never from within startPass or startSurvey.
class GraphJobs {
public:
    virtual ~GraphJobs() = default;
    virtual std::unique_ptr<GraphJob> startPass(const std::string& path, const GraphOptions& options,
                                                GraphDelivery deliver) = 0;
    virtual std::unique_ptr<GraphJob> startSurvey(std::vector<std::string> paths, SurveyDelivery deliver) = 0;
    virtual std::unique_ptr<GraphJob> startLoudness(const std::string& path, LoudnessDelivery deliver) = 0;
};

// startGraphPass, startLoudnessPass and startSurvey above, delivering to receiver.
std::unique_ptr<GraphJobs> threadedGraphJobs(QObject* receiver);

} // namespace pelarion::ui
