#pragma once

#include "scan/sample_counter.h"

#include <cstdint>
#include <vector>

namespace pelarion {

// One line of a file's table: levels as fractions of full scale (1.0 is 100 %), times in seconds; the
// unrounded values the report rounds.
struct ChannelFigures {
    double Min = 0.0;
    double MinSeconds = 0.0;
    double Max = 0.0;
    double MaxSeconds = 0.0;
    double Average = 0.0;
    double Rms = 0.0;
    // Floating-point samples that are NaN or infinite, left out of the figures above.
    std::int64_t NonFinite = 0;
};

// The lines of a scan's table: its levels over full scale, its frames over the sample rate (0 without one).
std::vector<ChannelFigures> FiguresOf(const ScanResult& scan, std::uint32_t sampleRate);

} // namespace pelarion
