#pragma once

#include "figures/channel_figures.h"
#include "format/file_outcome.h"
#include "io/platform.h"
#include "qc/quality_figures.h"
#include "qc/quality_pass.h"
#include "scan/sample_buffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pelarion {

class ThreadBudget;

enum class FileState {
    Ok,          // the figures count every sample the file holds
    CannotOpen,  // no figures: the file could not be opened
    ReadError,   // the figures count the samples read before a read failed
    Undecodable, // no figures: the samples are coded in a way nothing here decodes
    Failed,      // no figures: the analysis itself failed
    Empty,       // no figures: the file has no bytes
    NotWav,      // no figures unless samples were found all the same: not a WAV file
    HeaderCut,   // no figures: the file ends inside its header
    NoData,      // no figures: no sample data found
    DataCut,     // the figures count the frames that are there, fewer than the data chunk announces
};

// The state of a file whose analysis went through, by the damage to its form.
FileState StateOf(FileDamage damage);

// What the analysis of one file found, as data: the same facts as its report, unrounded.
struct FileFigures {
    std::string Path;
    FileState State = FileState::Ok;
    // Why, for CannotOpen, ReadError, Undecodable and Failed; with the system's (or Pelarion's own) code
    // where the reason has one (a file that cannot be opened or read; a decoder's complaint has none).
    std::string Reason;
    std::error_code Code;
    // Whether the header was read; only then do the four format facts below belong to the file.
    bool HeaderRead = false;
    std::int64_t ChannelCount = 0;
    std::int64_t SampleRate = 0;
    std::int64_t Bits = 0;
    // The frames the playing time counts.
    std::int64_t Frames = 0;
    // The frames counted for the figures, and (DataCut) the frames the data chunk announces.
    std::int64_t CountedFrames = 0;
    std::int64_t AnnouncedFrames = 0;
    // The lines of the report's table; none when the report shows no table.
    std::vector<ChannelFigures> Channels;
    // The notices a window would draw, in order.
    std::vector<std::string> Diagnostics;
    // Asked for (AnalysisOptions::WithReport): the report's lines up to the playing time (all of them for a
    // file that could not be opened, or whose analysis failed), and the time the scan took.
    std::string ReportHead;
    float Seconds = 0.0F;
    // Asked for (AnalysisOptions::Quality), for a file with samples: the quality-control figures.
    std::optional<FileQuality> Quality;

    // Anything but Ok: the file could not be analysed completely, or its form is damaged.
    bool Failed() const { return State != FileState::Ok; }
};

struct AnalysisOptions {
    // The decimal separator of the report's numbers.
    std::string DecimalSeparator = ".";
    // Whether to keep what the report text needs beyond the figures (FileFigures::ReportHead): only the
    // report format asks for it.
    bool WithReport = false;
    // Sample data shorter than this is read rather than mapped: unmapping interrupts every other core
    // running the process to flush its address cache, which costs more than copying a small file.
    std::size_t ReadBelow = std::size_t{1} << 20;
    // Set, the analysis under way stops at its next block and says so (a read error).
    const std::atomic<bool>* Cancel = nullptr;
    // The run's budget of busy threads, which the caller holds a place of while it analyses (see
    // ScanContext::Budget); none: a helper for a large file wherever the machine has a second core.
    ThreadBudget* Budget = nullptr;
    // Set, the quality-control figures are measured too (FileFigures::Quality).
    std::optional<QualityOptions> Quality{};
    // Free memory and clock; tests put their own here.
    const Platform* System = &Platform::Default();
};

// Analyses one file after another, each on its own: path -> format -> samples -> figures, with no shared
// state and no view. One analyzer per thread.
class FileAnalyzer {
public:
    explicit FileAnalyzer(AnalysisOptions options = {});

    FileFigures Analyze(const std::string& path);

    AnalysisOptions& Options() { return options_; }
    // How the last file's samples were had (SampleScan::Path): "read whole", "mapped, 1 thread" and so on.
    const char* ScanPath() const { return scanPath_; }

private:
    FileFigures AnalyzeFile(const std::string& path);

    AnalysisOptions options_;
    const char* scanPath_ = "";
};

} // namespace pelarion
