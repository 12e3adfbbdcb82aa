#include "graph_files.h"

#include "run/thread_budget.h"

#include "graph_pass.h"
#include "graph_pictures.h"
#include "loudness_data.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace pelarion::cli {

namespace {

// Qt's own notes (a missing runtime folder, font fallbacks) are not the report tool's business; its
// standard error carries only its own messages.
void DropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

// Pictures are drawn offscreen: the report tool runs where there is no display.
std::unique_ptr<QGuiApplication> OffscreenApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    qInstallMessageHandler(DropQtNotes);
    static int argc = 3;
    static char name[] = "pelarion-cli";
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char* argv[] = {name, platform, offscreen, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

struct GraphFiles::Impl {
    struct Job {
        std::string Path;
        std::string Name;
    };

    Settings settings;
    std::unique_ptr<QGuiApplication> application = OffscreenApplication();
    std::string folderError;
    std::set<std::string> namesUsed;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    std::size_t busy = 0;
    bool closing = false;
    bool allWritten = true;
    // Set when the files are given up (destroyed before Finish): the pass under way stops at its next
    // block, and the files still waiting are dropped.
    std::atomic<bool> abandoned{false};
    std::mutex warnMutex;
    std::vector<std::thread> threads;

    void Warn(const std::string& text) {
        const std::lock_guard lock(warnMutex);
        if (settings.Warn) {
            settings.Warn(text);
        }
    }

    void Draw(const Job& job) {
        GraphProgress progress;
        progress.Cancel = &abandoned;
        GraphOptions options;
        options.FftSize = settings.FftSize;
        const GraphData data = ComputeGraphData(job.Path, options, progress);
        if (data.Status == GraphStatus::Cancelled) {
            return;
        }
        if (data.Status != GraphStatus::Done) {
            Warn("pelarion-cli: no graphs for " + job.Path + ": " + data.Reason);
            // A file without samples has nothing to draw; one that failed to read is a failure.
            if (data.Status != GraphStatus::NoSamples) {
                const std::lock_guard lock(mutex);
                allWritten = false;
            }
            return;
        }
        render::GraphView view;
        view.Title = std::filesystem::path(job.Path).filename().string();
        view.DecimalSeparator = settings.DecimalSeparator;
        view.Levels = settings.Dbfs ? render::LevelAxis::Dbfs : render::LevelAxis::Percent;
        view.Frequencies =
            settings.LogFrequency ? render::FrequencyAxis::Logarithmic : render::FrequencyAxis::Linear;
        view.TargetLufs = settings.TargetLufs.value_or(LoudnessTarget());
        // A second pass, for the loudness; a file without it gets a picture that says why.
        const LoudnessData loudness = ComputeLoudness(job.Path, &abandoned);
        if (loudness.Status == GraphStatus::Cancelled) {
            return;
        }
        const QSize size(settings.Width, settings.Height);
        const std::filesystem::path base = std::filesystem::path(settings.Folder) / job.Name;
        // One picture at a time: each is held whole until it is written (see kMostPixelsDrawnAtOnce).
        enum class Picture { Levels, Spectrogram, Loudness };
        for (const Picture picture : {Picture::Levels, Picture::Spectrogram, Picture::Loudness}) {
            const std::string file = base.string() + (picture == Picture::Levels        ? "-levels.png"
                                                      : picture == Picture::Spectrogram ? "-spectrogram.png"
                                                                                        : "-loudness.png");
            const QImage image = picture == Picture::Levels ? render::DrawLevels(data, view, size)
                                 : picture == Picture::Spectrogram
                                     ? render::DrawSpectrogram(data, view, size)
                                     : render::DrawLoudness(data, loudness, view, size);
            QString error;
            if (!render::SavePng(image, QString::fromStdString(file), error)) {
                Warn("pelarion-cli: cannot write " + file + ": " + error.toStdString());
                const std::lock_guard lock(mutex);
                allWritten = false;
            }
        }
    }

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return closing || !waiting.empty(); });
                if (waiting.empty()) {
                    return;
                }
                job = std::move(waiting.front());
                waiting.pop_front();
                ++busy;
            }
            changed.notify_all();
            {
                const BudgetPlace place(settings.Budget, BudgetPlace::Wait::Yes);
                Draw(job);
            }
            {
                const std::lock_guard lock(mutex);
                --busy;
            }
            changed.notify_all();
        }
    }
};

GraphFiles::GraphFiles(Settings settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = std::move(settings);
    std::error_code error;
    std::filesystem::create_directories(impl_->settings.Folder, error);
    if (!std::filesystem::is_directory(impl_->settings.Folder)) {
        impl_->folderError = error ? error.message() : "not a folder";
        return;
    }
    const unsigned jobs = std::max(1U, impl_->settings.Jobs);
    for (unsigned i = 0; i < jobs; ++i) {
        impl_->threads.emplace_back([impl = impl_.get()] { impl->Work(); });
    }
}

GraphFiles::~GraphFiles() {
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->abandoned = true;
        impl_->waiting.clear();
    }
    Finish();
}

bool GraphFiles::Ready(std::string& why) const {
    why = impl_->folderError;
    return why.empty();
}

void GraphFiles::Add(const std::string& path) {
    if (impl_->threads.empty()) {
        return;
    }
    // The name is chosen here, in the run's order, so that it does not depend on the threads.
    const std::string stem = std::filesystem::path(path).stem().string();
    std::string name = stem;
    for (int n = 2; !impl_->namesUsed.insert(name).second; ++n) {
        name = stem + " (" + std::to_string(n) + ")";
    }
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait(lock, [&] { return impl_->waiting.size() < impl_->threads.size(); });
    impl_->waiting.push_back({path, std::move(name)});
    lock.unlock();
    impl_->changed.notify_all();
}

bool GraphFiles::Finish() {
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->closing = true;
    }
    impl_->changed.notify_all();
    for (std::thread& thread : impl_->threads) {
        thread.join();
    }
    impl_->threads.clear();
    return impl_->folderError.empty() && impl_->allWritten;
}

} // namespace pelarion::cli
