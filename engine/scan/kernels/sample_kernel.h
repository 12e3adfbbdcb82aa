#pragma once

#include "scan/channel_stats.h"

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

// CountFrames and CountFloatFrames with the given kernel, which must be one of SupportedKernels().
void CountFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames, std::size_t channels,
                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);
void CountFloatFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames,
                          std::size_t channels, SampleCoding coding, std::int64_t firstFrame,
                          FloatChannelStats* stats);

// The counting rules as plain loops, one sample after another: the yardsticks for the faster kernels.
void CountFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                          SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);
void CountFloatFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                               SampleCoding coding, std::int64_t firstFrame, FloatChannelStats* stats);

namespace detail {

// The vector kernels. Each counts whole vectors from the start of data and returns the frames it counted;
// the caller counts the rest. The integer kernels require MinValue <= 0 <= MaxValue in every channel (true
// from the zeroed start on); the float kernels data that starts on a lane boundary, (firstFrame - 1) %
// FloatLanes(channels) == 0.
using VectorKernel = std::size_t (*)(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats);
using FloatVectorKernel = std::size_t (*)(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                                          SampleCoding coding, std::int64_t firstFrame,
                                          FloatChannelStats* stats);

struct VectorKernels {
    VectorKernel Integer;    // 8-bit to 32-bit integers, 1 to 8 channels
    FloatVectorKernel Float; // 32-bit and 64-bit floats, 1 to 8 channels
};

// The most channels the vector kernels count; more go to the plain loops.
inline constexpr std::size_t kMaxVectorChannels = 8;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
extern const VectorKernels kAvx2Kernels;
extern const VectorKernels kAvx512Kernels;
#define PELARION_X86_KERNELS 1
#endif

} // namespace detail

} // namespace pelarion
