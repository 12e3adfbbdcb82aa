#pragma once

#include "scan/sample_blocks.h"

#include <complex>
#include <cstddef>
#include <cstdint>

// The shares of GraphData's memory limit (kGraphMemoryLimit) that PlanGraph and the pass work with.
namespace pelarion::graph {

// Samples are read (or decoded) in the scan's blocks.
using pelarion::kBlockBytes;
// More lanes than this would not show on any screen.
inline constexpr std::size_t kMostGraphChannels = 256;
inline constexpr std::size_t kMostColumns = std::size_t{1} << 16;
inline constexpr std::size_t kMostSlices = std::size_t{1} << 14;
// The windows' sample history of all channels, and the envelope columns of all channels.
inline constexpr std::uint64_t kHistoryBytes = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kEnvelopeBytes = std::uint64_t{16} << 20;
// The runs of clipped samples of all channels.
inline constexpr std::uint64_t kClipRunBytes = std::uint64_t{1} << 20;
// A channel's running sums (envelope column in progress, the report's counter).
inline constexpr std::uint64_t kChannelAccumulatorBytes = 256;

// What a pass holds whatever its counts: the read block, a decoder's block, the Hann window, the FFT's
// input and output, and a margin for the small rest.
inline constexpr std::uint64_t FixedPassBytes(std::size_t fftSize) {
    return 2 * kBlockBytes + fftSize * (2 * sizeof(double)) +
           (fftSize / 2 + 1) * sizeof(std::complex<double>) + (std::uint64_t{64} << 10);
}

} // namespace pelarion::graph
