/*
 * Chooses and runs the sample-counting kernels. The processor's best kernel is detected once and
 * cached. CountFrames and CountFloatFrames hand each call to a vector kernel when one applies and
 * finish with the plain reference loops. For floats, the plain loop runs up to the next lane
 * boundary, so the vector kernel always starts at lane 0. The plain loop also takes any frames the
 * vector kernel leaves. Because block and lane positions are taken from firstFrame, a file counted
 * in any split of calls sums in the same order.
 */
#include "scan/kernels/sample_kernel.h"

#include <algorithm>
#include <cmath>

namespace pelarion {

namespace {

// Vector tables exist only in builds with PELARION_X86_KERNELS. Portable, and any kernel not built
// in, gets null, and the callers then use only the plain loops.
const detail::VectorKernels* VectorKernelsFor(SampleKernel kernel) {
    switch (kernel) {
#ifdef PELARION_X86_KERNELS
    case SampleKernel::Avx2:
        return &detail::kAvx2Kernels;
    case SampleKernel::Avx512:
        return &detail::kAvx512Kernels;
#endif
    default:
        return nullptr;
    }
}

// The float counting rule in the order of channel_stats.h, one sample after another.
template <typename Coding>
void CountFloatReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                         std::int64_t firstFrame, FloatChannelStats* stats) {
    const std::size_t lanes = FloatLanes(channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::int64_t position = firstFrame + static_cast<std::int64_t>(f);
        // (position - 1) % lanes: the lanes are a power of two.
        const auto lane = static_cast<std::size_t>(position - 1) & (lanes - 1);
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = Coding::Read(data);
            data += Coding::kBytes;
            FloatChannelStats& s = stats[c];
            // NaN and infinities are counted but never reach the extremes or the sums.
            if (!std::isfinite(v)) {
                ++s.NonFinite;
                continue;
            }
            TrackExtremes(s, v, position);
            ++s.Finite;
            // Example: with 2 channels there are 8 lanes, so frame 4097 goes to lane 0 and frame
            // 4100 to lane 3.
            if (std::fabs(v) >= kFloatLaneLimit) {
                s.Sum.Add(v);
                s.SumSquares.AddSquare(v);
            } else {
                // Two statements, and the engine is built without contraction: the square is rounded
                // before the addition, as in the vector kernels.
                const double square = v * v;
                s.LaneSums[lane] += v;
                s.LaneSquares[lane] += square;
            }
        }
        // Blocks end at file positions 4096, 8192 and so on, wherever a call starts, so a block
        // split across calls still closes at the same frame.
        if (position % kFloatBlockFrames == 0) {
            for (std::size_t c = 0; c < channels; ++c) {
                CloseFloatBlock(stats[c], lanes);
            }
        }
    }
}

SampleKernel DetectKernel() {
#ifdef PELARION_X86_KERNELS
    __builtin_cpu_init();
    // AVX-512BW is tested first, so a processor with both gets Avx512.
    if (__builtin_cpu_supports("avx512bw")) {
        return SampleKernel::Avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return SampleKernel::Avx2;
    }
#endif
    return SampleKernel::Portable;
}

} // namespace

const char* KernelName(SampleKernel kernel) {
    switch (kernel) {
    case SampleKernel::Portable:
        return "portable";
    case SampleKernel::Avx2:
        return "avx2";
    case SampleKernel::Avx512:
        return "avx512";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

// Portable always, plus every vector kernel at or below the active one; a processor with Avx512
// lists all three.
std::vector<SampleKernel> SupportedKernels() {
    std::vector<SampleKernel> kernels{SampleKernel::Portable};
    const SampleKernel best = ActiveKernel();
    if (best == SampleKernel::Avx2 || best == SampleKernel::Avx512) {
        kernels.push_back(SampleKernel::Avx2);
    }
    if (best == SampleKernel::Avx512) {
        kernels.push_back(SampleKernel::Avx512);
    }
    return kernels;
}

SampleKernel ActiveKernel() {
    // A function-local static: detection runs once, on the first call, and its initialisation is
    // thread-safe in C++.
    static const SampleKernel kernel = DetectKernel();
    return kernel;
}

void CountFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                          SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    WithCoding(coding, [&]<typename Coding>() {
        // Only codings with kNarrow set are counted here; for any other coding the stats are left
        // as they are.
        if constexpr (Coding::kNarrow) {
            CountIntegersPlain<Coding>(data, frames, channels, firstFrame, stats);
        }
    });
}

void CountFloatFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                               SampleCoding coding, std::int64_t firstFrame, FloatChannelStats* stats) {
    WithCoding(coding, [&]<typename Coding>() {
        if constexpr (Coding::kFloat) {
            CountFloatReference<Coding>(data, frames, channels, firstFrame, stats);
        }
    });
}

void CountFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames, std::size_t channels,
                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    std::size_t done = 0;
    const detail::VectorKernels* vector = VectorKernelsFor(kernel);
    // The vector kernel is tried only for 1 to kMaxVectorChannels channels and only when every
    // channel's minimum is at most 0 and its maximum at least 0, as they are from the start.
    // Otherwise the plain loop counts all frames.
    bool ready = vector != nullptr && channels >= 1 && channels <= detail::kMaxVectorChannels;
    for (std::size_t c = 0; ready && c < channels; ++c) {
        ready = stats[c].MinValue <= 0 && stats[c].MaxValue >= 0;
    }
    if (ready) {
        done = vector->Integer(data, frames, channels, coding, firstFrame, stats);
    }
    // The rest starts done frames in, both in the bytes and in the frame positions.
    if (done < frames) {
        CountFramesReference(data + done * channels * BytesPerSample(coding), frames - done, channels, coding,
                             firstFrame + static_cast<std::int64_t>(done), stats);
    }
}

void CountFloatFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames,
                          std::size_t channels, SampleCoding coding, std::int64_t firstFrame,
                          FloatChannelStats* stats) {
    const detail::VectorKernels* vector = VectorKernelsFor(kernel);
    if (vector == nullptr || channels < 1 || channels > detail::kMaxVectorChannels) {
        CountFloatFramesReference(data, frames, channels, coding, firstFrame, stats);
        return;
    }
    const std::size_t frameBytes = channels * BytesPerSample(coding);
    // The plain loop up to the next lane boundary, the vector kernel from there, the plain loop for the rest.
    const auto lanes = static_cast<std::int64_t>(FloatLanes(channels));
    // Frames until position - 1 is a multiple of lanes. Example: 8 lanes and firstFrame 6 give (8
    // - 5) % 8 = 3, so frames 6 to 8 run in the plain loop and the vector kernel starts at frame
    // 9. firstFrame 1 gives 0.
    const auto head = std::min(frames, static_cast<std::size_t>((lanes - (firstFrame - 1) % lanes) % lanes));
    CountFloatFramesReference(data, head, channels, coding, firstFrame, stats);
    std::size_t done = head;
    // The vector kernel returns how many frames it counted, which may be fewer than it was given.
    done += vector->Float(data + done * frameBytes, frames - done, channels, coding,
                          firstFrame + static_cast<std::int64_t>(done), stats);
    if (done < frames) {
        CountFloatFramesReference(data + done * frameBytes, frames - done, channels, coding,
                                  firstFrame + static_cast<std::int64_t>(done), stats);
    }
}

void CountFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                 std::int64_t firstFrame, ChannelStats* stats) {
    // Always the cached kernel; CountFramesWith allows a chosen kernel for comparing results.
    CountFramesWith(ActiveKernel(), data, frames, channels, coding, firstFrame, stats);
}

void CountFloatFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                      std::int64_t firstFrame, FloatChannelStats* stats) {
    CountFloatFramesWith(ActiveKernel(), data, frames, channels, coding, firstFrame, stats);
}

} // namespace pelarion
