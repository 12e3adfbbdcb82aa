#pragma once

#include "figures/file_figures.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelarion::ui {

// A measuring run of the Quality window that can be asked to stop. Its last delivery comes whether it was
// stopped or not.
class QualityJob {
public:
    virtual ~QualityJob() = default;
    // Asks the run to stop: the files under way stop at their next block, no other file starts; returns at
    // once.
    virtual void cancel() = 0;
};

// A file's figures as they come, in any order: its index in the run's list and its figures (with the
// quality-control figures where the analysis measured them). A file the run was stopped in is not
// delivered. At the end, cancelled or not, deliver is called once more with final true and no figures.
using QualityDelivery =
    std::function<void(std::size_t index, std::shared_ptr<const FileFigures> figures, bool final)>;

// What starts the Quality window's measuring. The window's model runs it on worker threads
// (threadedQualityJobs); a test may answer by hand on its own thread, but never from within start.
class QualityJobs {
public:
    virtual ~QualityJobs() = default;
    virtual std::unique_ptr<QualityJob> start(std::vector<std::string> paths, QualityDelivery deliver) = 0;
};

// Runs FileAnalyzer with the quality figures asked for, on as many threads as the machine has cores (at
// most one a file) within a budget of as many busy threads, and delivers each file's figures on
// receiver's thread as it finishes. Destroying a job stops it and waits for its threads.
std::unique_ptr<QualityJobs> threadedQualityJobs(QObject* receiver);

} // namespace pelarion::ui
