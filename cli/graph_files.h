#pragma once

#include "graph/fft_sizes.h"
#include "graph/picture_size.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pelarion {
class ThreadBudget;
}

namespace pelarion::cli {

// Draws the level picture, the spectrogram and the loudness of each file given into a folder, as
// FOLDER/NAME-levels.png, FOLDER/NAME-spectrogram.png and FOLDER/NAME-loudness.png (NAME: the file's name
// without its extension; a name met again in the run gets " (2)", " (3)" ...), on threads of its own while
// the report goes on. Needs no display.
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
        // How the pictures show the data: the spectrogram's FFT size and frequency axis, the levels' axis,
        // the loudness picture's target line in LUFS (none: ebu-r128's).
        std::size_t FftSize = graph::kDefaultFftSize;
        bool LogFrequency = false;
        bool Dbfs = false;
        std::optional<double> TargetLufs;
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
