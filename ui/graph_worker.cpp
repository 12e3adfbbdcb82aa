#include "graph_worker.h"

#include "graph_pass.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <utility>

namespace pelarion::ui {

namespace {

// Partial data are copied for the window at most this often: each copy may hold megabytes of spectrum, and
// the window redraws at about this pace anyway.
constexpr qint64 kPartialEveryMs = 150;

} // namespace

GraphWorker::GraphWorker(Work work) : m_thread([this, work = std::move(work)] { work(m_cancel); }) {}

GraphWorker::~GraphWorker() {
    cancel();
    m_thread.join();
}

void postTo(QObject* receiver, std::function<void()> call) {
    QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

std::unique_ptr<GraphWorker> startGraphPass(QObject* receiver, const std::string& path,
                                            const GraphOptions& options, GraphDelivery deliver) {
    return std::make_unique<GraphWorker>(
        [receiver, path, options, deliver = std::move(deliver)](const std::atomic<bool>& cancel) {
            QElapsedTimer sincePartial;
            GraphProgress progress;
            progress.Cancel = &cancel;
            progress.Update = [&](const GraphData& data) {
                if (cancel.load(std::memory_order_relaxed) ||
                    (sincePartial.isValid() && sincePartial.elapsed() < kPartialEveryMs)) {
                    return;
                }
                sincePartial.start();
                auto copy = std::make_shared<GraphData>(data);
                postTo(receiver, [deliver, copy] { deliver(copy, false); });
            };
            auto data = std::make_shared<GraphData>(ComputeGraphData(path, options, progress));
            postTo(receiver, [deliver, data] { deliver(data, true); });
        });
}

std::unique_ptr<GraphWorker> startLoudnessPass(QObject* receiver, const std::string& path,
                                               LoudnessDelivery deliver) {
    return std::make_unique<GraphWorker>(
        [receiver, path, deliver = std::move(deliver)](const std::atomic<bool>& cancel) {
            auto data = std::make_shared<LoudnessData>(ComputeLoudness(path, &cancel));
            postTo(receiver, [deliver, data] { deliver(data); });
        });
}

std::unique_ptr<GraphWorker> startSurvey(QObject* receiver, std::vector<std::string> paths,
                                         SurveyDelivery deliver) {
    return std::make_unique<GraphWorker>([receiver, paths = std::move(paths),
                                          deliver = std::move(deliver)](const std::atomic<bool>& cancel) {
        // An empty range: the header step decides whether there are samples and whether they decode, and
        // no sample is read.
        GraphOptions headerOnly;
        headerOnly.EndFrame = 0;
        for (std::size_t index = 0; index < paths.size() && !cancel.load(std::memory_order_relaxed);
             ++index) {
            const GraphData data = ComputeGraphData(paths[index], headerOnly);
            std::string reason = data.Status == GraphStatus::Done ? std::string() : data.Reason;
            postTo(receiver, [deliver, index, reason = std::move(reason)] { deliver(index, reason, false); });
        }
        postTo(receiver, [deliver] { deliver(0, {}, true); });
    });
}

namespace {

class ThreadedGraphJobs final : public GraphJobs {
public:
    explicit ThreadedGraphJobs(QObject* receiver) : m_receiver(receiver) {}

    std::unique_ptr<GraphJob> startPass(const std::string& path, const GraphOptions& options,
                                        GraphDelivery deliver) override {
        return startGraphPass(m_receiver, path, options, std::move(deliver));
    }
    std::unique_ptr<GraphJob> startSurvey(std::vector<std::string> paths, SurveyDelivery deliver) override {
        return ui::startSurvey(m_receiver, std::move(paths), std::move(deliver));
    }
    std::unique_ptr<GraphJob> startLoudness(const std::string& path, LoudnessDelivery deliver) override {
        return startLoudnessPass(m_receiver, path, std::move(deliver));
    }

private:
    QObject* m_receiver;
};

} // namespace

std::unique_ptr<GraphJobs> threadedGraphJobs(QObject* receiver) {
    return std::make_unique<ThreadedGraphJobs>(receiver);
}

} // namespace pelarion::ui
