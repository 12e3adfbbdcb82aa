#pragma once

#include "channel_stats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

// The ways of counting samples. They give exactly the same figures; they differ in speed and in the
// processors that can run them.
enum class SampleKernel {
    Portable, // plain C++, any processor
    Avx2,     // x86-64 with AVX2
    Avx512,   // x86-64 with AVX-512BW
};

const char* KernelName(SampleKernel kernel);

// The kernels this processor runs, Portable first.
std::vector<SampleKernel> SupportedKernels();

// The kernel CountFrames uses: the fastest one this processor runs.
SampleKernel ActiveKernel();

// CountFrames with the given kernel, which must be one of SupportedKernels().
void CountFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames, std::size_t channels,
                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);

// The counting rule as a plain loop, one sample after another: the yardstick for the faster kernels.
void CountFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                          SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);

namespace detail {

// The vector kernels count 8-bit and 16-bit mono and stereo data. Each counts whole steps of two
// vectors from the start of data and returns the frames it counted; the caller counts the rest.
// They require MinValue <= 0 <= MaxValue in every channel (true from the zeroed start on).
using VectorKernel = std::size_t (*)(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
std::size_t CountVectorsAvx2(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                             SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);
std::size_t CountVectorsAvx512(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                               SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);
#define PELARION_X86_KERNELS 1
#endif

} // namespace detail

} // namespace pelarion
