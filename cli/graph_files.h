#pragma once

#include "graph/picture_size.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pelarion {
class ThreadBudget;
}

namespace pelarion::cli {

// Draws the level picture and the spectrogram of each file given into a folder, as FOLDER/NAME-levels.png
// and FOLDER/NAME-spectrogram.png (NAME: the file's name without its extension; a name met again in the
// run gets " (2)", " (3)" ...), on threads of its own while the report goes on. Needs no display.
class GraphFiles {
public:
    struct Settings {
        std::string Folder;
        int Width = graph::kDefaultPictureWidth;
        int Height = graph::kDefaultPictureHeight;
        // The drawing threads (see DrawingThreads).
        unsigned Jobs = 1;
        std::string DecimalSeparator = ".";
        // Told why a file has no pictures; called from any of the threads, one call at a time.
        std::function<void(std::string_view)> Warn;
        // The run's budget of busy threads: a thread holds a place of it while it draws a file (none: no
        // limit beyond Jobs).
        ThreadBudget* Budget = nullptr;
    };

    // The folder is made if it is missing; Ready() says whether that worked.
    explicit GraphFiles(Settings settings);
    // Without Finish() first, the files not yet drawn are given up: a run that stops at once.
    ~GraphFiles();
    GraphFiles(const GraphFiles&) = delete;
    GraphFiles& operator=(const GraphFiles&) = delete;

    // False, with the reason, when the folder can neither be found nor made.
    bool Ready(std::string& why) const;
    // Queues the pictures of the file at path; waits while every thread has a file and a few more wait.
    void Add(const std::string& path);
    // Waits until every queued file is drawn; true when all their pictures were written.
    bool Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace pelarion::cli
