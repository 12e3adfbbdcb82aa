#pragma once

#include "qc/quality_figures.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace pelarion {

class DataFile;
class ThreadBudget;
struct WavFormat;

struct QualityOptions {
    // Leading and trailing silence: below this level, in dBFS.
    double SilenceDbfs = -60.0;
    // Keep FileQuality::Curve (the loudness picture).
    bool KeepCurve = false;
    // Keep up to this many clipped runs per channel in FileQuality::Runs.
    std::size_t KeepRuns = 0;
    // Measure the loudness alone (the loudness picture): no true peak and no per-channel figures, which
    // cost as much again; FileQuality::Channels stays empty.
    bool LoudnessOnly = false;
};

// How a caller runs the pass: stop between blocks once Cancel is set; a helper thread only where the budget
// has a place free (none: wherever the machine has a second core).
struct QualityRun {
    const std::atomic<bool>* Cancel = nullptr;
    ThreadBudget* Budget = nullptr;
    // Coded samples whose "fact" count the scan found not to hold: the frames it decoded, all of which
    // are measured too (-1: the count the format gives).
    std::int64_t DecodedFrames = -1;
};

// Measures the quality-control figures of the samples format describes, in one streaming pass over file
// (read block by block, or decoded): memory stays bounded whatever the file's length.
FileQuality MeasureQuality(DataFile& file, const WavFormat& format, const QualityOptions& options,
                           const QualityRun& run = {});

} // namespace pelarion
