#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pelarion::cli {

// The progress of a run as one line on a terminal, redrawn in place: files done of the total, MB/s and
// the time left. Nothing is drawn during the first second (a short run shows no line at all); after it,
// at most every fifth of a second. Clear() erases the line, so that other output can go where it was.
class ProgressLine {
public:
    // write puts text on the terminal as it is; start is the clock's reading when the run started.
    ProgressLine(std::function<void(std::string_view)> write, double start);

    // One more file done, of this many bytes.
    void FileDone(std::uint64_t bytes);
    // The files of the run found so far, and whether that is all of them.
    void SetTotal(std::uint64_t files, bool complete);
    // Draws the line if it is due at this clock reading.
    void Tick(double now);
    // Erases the line if it is shown.
    void Clear();

    // The text of the line: "120 of 3000 files, 85.3 MB/s, 0:42 left"; while the total is still growing
    // "120 of 2500+ files, 85.3 MB/s".
    static std::string Text(std::uint64_t done, std::uint64_t total, bool complete, std::uint64_t bytes,
                            double seconds);

private:
    std::function<void(std::string_view)> write_;
    double start_;
    double drawnAt_ = -1.0;
    bool shown_ = false;
    std::uint64_t done_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t total_ = 0;
    bool complete_ = false;
};

} // namespace pelarion::cli
