#pragma once

#include "graph_data.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pelarion::ui {

// Work on a thread of its own that the window can stop at any time. The work hands its results to the
// window's thread by queued calls on a receiver (see postTo), so the window never waits for it. The
// destructor stops the work and waits for the thread: a worker never outlives what it reads or writes.
class GraphWorker {
public:
    using Work = std::function<void(const std::atomic<bool>& cancel)>;

    explicit GraphWorker(Work work);
    ~GraphWorker();
    GraphWorker(const GraphWorker&) = delete;
    GraphWorker& operator=(const GraphWorker&) = delete;

    // Asks the work to stop at its next check; returns at once.
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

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

// Whether each file can be graphed at all: its header is read (and a decoder set up), but no samples.
// deliver gets each file's index and, for a file without graphs, why (empty for a file that has them); at
// the end, cancelled or not, it is called once more with final true.
using SurveyDelivery = std::function<void(std::size_t index, const std::string& reason, bool final)>;
std::unique_ptr<GraphWorker> startSurvey(QObject* receiver, std::vector<std::string> paths,
                                         SurveyDelivery deliver);

} // namespace pelarion::ui
