/*
 * Decodes little-endian integer samples to signed 32-bit values and folds them, frame by frame and
 * channel by channel, into each channel's ChannelStats. The work goes through one of three
 * kernels. The portable loop, CountFramesReference, covers every coding this file decodes. The
 * AVX2 and AVX-512 vector kernels take only 8-bit and 16-bit mono or stereo data. ActiveKernel
 * detects the kernel once and caches it, and CountFrames counts with it. CountFramesWith lets the
 * vector kernel count a leading run of whole frames, then hands the rest to the reference loop at
 * the right byte offset and frame position.
 */
#include "sample_kernel.h"

#include <algorithm>

namespace pelarion {

namespace {

// Unsigned 8-bit is centred on 128 and scaled to 16 bits: byte 0 gives -32768 and byte 255 gives
// 32512.
std::int32_t DecodeSample(const std::uint8_t* p, SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return (std::int32_t{p[0]} - 128) * 256;
    case SampleCoding::Signed16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
    case SampleCoding::Signed24: {
        // The three bytes fill the top 24 bits so that the sign bit lands in bit 31; the
        // arithmetic division then brings the value down with its sign. For example, FF FF FF
        // gives 0xFFFFFF00, which is -256, and -256 / 256 = -1.
        const std::uint32_t raw =
            std::uint32_t{p[0]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 24;
        return static_cast<std::int32_t>(raw) / 256; // exact: the low byte is zero
    }
    case SampleCoding::Signed32:
        return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    default: // wider integers and floating point have counters of their own (sample_counter.h)
        return 0;
    }
}

// Portable, and any build without the x86 kernels, gets nullptr, which sends all frames to the
// reference loop.
detail::VectorKernel VectorKernelFor(SampleKernel kernel) {
    switch (kernel) {
#ifdef PELARION_X86_KERNELS
    case SampleKernel::Avx2:
        return detail::CountVectorsAvx2;
    case SampleKernel::Avx512:
        return detail::CountVectorsAvx512;
#endif
    default:
        return nullptr;
    }
}

SampleKernel DetectKernel() {
#ifdef PELARION_X86_KERNELS
    // Loads the processor's feature data that __builtin_cpu_supports reads.
    __builtin_cpu_init();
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
    // Reached only for a value outside the enum's three names.
    return "?";
}

std::vector<SampleKernel> SupportedKernels() {
    std::vector<SampleKernel> kernels{SampleKernel::Portable};
    // Whatever the best kernel supports, the kernels below it are listed too, so on an AVX-512BW
    // processor the list holds all three.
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
    // A function-local static, so detection runs once, on the first call from any thread.
    static const SampleKernel kernel = DetectKernel();
    return kernel;
}

void CountFramesReference(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                          SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    const std::size_t width = BytesPerSample(coding);
    for (std::size_t f = 0; f < frames; ++f) {
        // Absolute frame number, so extremes record where they occurred across successive calls.
        const std::int64_t position = firstFrame + static_cast<std::int64_t>(f);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::int32_t v = DecodeSample(data, coding);
            data += width;
            ChannelStats& s = stats[c];
            TrackExtremes(s, v, position);
            s.Sum += v;
            // Even -2^31 squared is 2^62, which fits in 64 bits, so the square never overflows
            // before SumSquares adds it.
            s.SumSquares.Add(static_cast<std::uint64_t>(std::int64_t{v} * v));
        }
    }
}

void CountFramesWith(SampleKernel kernel, const std::uint8_t* data, std::size_t frames, std::size_t channels,
                     SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    std::size_t done = 0;
    const detail::VectorKernel vector = VectorKernelFor(kernel);
    const bool narrow = coding == SampleCoding::Unsigned8 || coding == SampleCoding::Signed16;
    // The vector kernels need every channel's MinValue <= 0 <= MaxValue; otherwise everything is
    // counted by the reference loop.
    if (vector != nullptr && narrow && (channels == 1 || channels == 2)) {
        bool ready = true;
        for (std::size_t c = 0; c < channels; ++c) {
            ready = ready && stats[c].MinValue <= 0 && stats[c].MaxValue >= 0;
        }
        if (ready) {
            done = vector(data, frames, channels, coding, firstFrame, stats);
        }
    }
    if (done < frames) {
        // The reference loop resumes where the vector kernel stopped. For example, if it counted
        // 992 of 1000 16-bit stereo frames, the loop starts 992 * 2 * 2 = 3968 bytes in, at frame
        // firstFrame + 992.
        CountFramesReference(data + done * channels * BytesPerSample(coding), frames - done, channels, coding,
                             firstFrame + static_cast<std::int64_t>(done), stats);
    }
}

void CountFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                 std::int64_t firstFrame, ChannelStats* stats) {
    CountFramesWith(ActiveKernel(), data, frames, channels, coding, firstFrame, stats);
}

} // namespace pelarion
