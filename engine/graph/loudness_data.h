#pragma once

#include "graph_data.h"
#include "qc/quality_figures.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace pelarion {

// The loudness of one file over time, for the loudness picture: the curve of the quality pass and the
// integrated loudness, or why there are none.
struct LoudnessData {
    GraphStatus Status = GraphStatus::NoSamples;
    // Why there is no loudness, in the report's words; empty when Status is Done.
    std::string Reason;
    LoudnessCurve Curve;
    double IntegratedLufs = kNoLevel;

    std::size_t Steps() const { return Curve.Momentary.size(); }
    // The time the curve's step i stands for: the end of the windows it measures, in seconds from the start.
    double StepSeconds(std::size_t i) const { return static_cast<double>(i + 1) * Curve.StepSeconds; }
};

// The loudness of the WAV file at path, from the quality pass over its samples (read block by block, or
// decoded); stops at its next block once cancel is set (Status Cancelled). Safe on several threads at once.
LoudnessData ComputeLoudness(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// The target line of the delivery profile named profile (empty: ebu-r128), in LUFS; -23 where no profile of
// that name is known.
double LoudnessTarget(std::string_view profile = {});

} // namespace pelarion
