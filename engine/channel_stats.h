#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pelarion {

// How one sample is stored: WAV keeps integer samples of up to 8 bits unsigned, wider ones signed,
// little-endian, left-justified in whole bytes (the container); floating-point samples as IEEE single
// or double.
enum class SampleCoding {
    Unsigned8,
    Signed16,
    Signed24,
    Signed32,
    Signed40,
    Signed48,
    Signed56,
    Signed64,
    Float32,
    Float64,
};

// The coding of integer samples of bitsPerSample bits in the smallest container that holds them, or of
// IEEE floating-point samples (32 or 64 bits; a float format of another width is read as integers);
// none for widths nothing here reads (0, negative, above 64 bits).
std::optional<SampleCoding> CodingForBits(int bitsPerSample, bool floatSamples = false);
std::size_t BytesPerSample(SampleCoding coding);
// Codings counted as 32-bit integers by ChannelStats and the sample kernels.
bool IsNarrowInteger(SampleCoding coding);
// Full scale of the counted values: 32768 for 8-bit and 16-bit samples (8-bit bytes b count as
// (b - 128) * 256), the container's own range for wider integers, 1.0 for floating point.
double FullScale(SampleCoding coding);

// An unsigned 128-bit sum, so sums of squares stay exact whatever the file's length.
struct Sum128 {
    std::uint64_t Low = 0;
    std::uint64_t High = 0;

    void Add(std::uint64_t value) {
        Low += value;
        High += Low < value ? 1U : 0U;
    }
    void Add(const Sum128& other) {
        Add(other.Low);
        High += other.High;
    }
    double ToDouble() const {
        return static_cast<double>(High) * 18446744073709551616.0 + static_cast<double>(Low);
    }
    friend bool operator==(const Sum128&, const Sum128&) = default;
};

// The accumulators of one channel of integer samples of up to 32 bits. Minimum and maximum start at 0, so a
// channel never below 0 keeps MinValue 0 at frame 0. Frames are counted from 1; an extreme keeps the frame
// where it was first reached (comparisons are strict).
struct ChannelStats {
    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    // Integer sums are exact; they become doubles only for the table.
    std::int64_t Sum = 0;
    Sum128 SumSquares;

    friend bool operator==(const ChannelStats&, const ChannelStats&) = default;
};

// The extremes rule of every counter: both tests for every sample, strict comparisons, so a later equal
// value leaves the frame where the extreme was first reached.
template <typename Stats, typename Value>
inline void TrackExtremes(Stats& s, Value v, std::int64_t position) {
    if (v > s.MaxValue) {
        s.MaxValue = v;
        s.MaxFrame = position;
    }
    if (v < s.MinValue) {
        s.MinValue = v;
        s.MinFrame = position;
    }
}

// Counts frames interleaved samples per frame (channels samples, channel 1 first) from data into
// stats[0 .. channels-1]. firstFrame is the position of the first frame in the file (1 for the file's
// first frame). Runs the fastest kernel the processor supports (sample_kernel.h); all give the same
// figures.
void CountFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                 std::int64_t firstFrame, ChannelStats* stats);

} // namespace pelarion
