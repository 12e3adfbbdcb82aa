#pragma once

#include "scan/sample_coding.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace pelarion {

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

// An exact sum of doubles and of their squares: a fixed-point number from 2^-1074 (the smallest double)
// to beyond 2^2048 (the square of the largest), so the order of the additions never changes the total.
class ExactSum {
public:
    // Adds a finite value.
    void Add(double value);
    // Adds another exact sum.
    void Add(const ExactSum& other);
    // Adds value * value exactly; for values of at least 2^-537 in magnitude, whose squares reach the
    // smallest double (smaller ones add their square rounded down to a multiple of 2^-1074).
    void AddSquare(double value);
    // The total as a long double (its 64 leading bits).
    long double Total() const;

    friend bool operator==(const ExactSum&, const ExactSum&) = default;

private:
    __extension__ using Magnitude = unsigned __int128;
    // Two's complement; bit 0 weighs 2^-1074 and the sign bit 2^2125: room for 2^77 of the largest squares.
    static constexpr int kWords = 50;
    void AddScaled(Magnitude magnitude, int bit, bool negative);

    std::uint64_t words_[kWords] = {};
};

// Floating-point sums follow one fixed order, so that every kernel gives the same bits (sums of integers
// are exact and need none). The frames are taken in blocks of kFloatBlockFrames, counted from the file's
// first frame. Within a block each channel deals its frames in turn to FloatLanes(channels) lanes (frame
// n of the file to lane (n - 1) % lanes); a lane sums its values and, apart, their squares (each rounded
// to double) in double, in frame order, from zero. At the end of a block the lanes are added pairwise
// (lane 1 + lane 2, lane 3 + lane 4, ..., then those pairs the same way) and the result goes exactly into
// the channel's totals. Two vectors of eight doubles then hold whole frames (up to eight channels), each
// of their lanes sums one lane of one channel, and the two vectors' sums do not wait for each other.
// Samples of 2^480 and more in magnitude, whose squares could overflow a lane, go exactly into the totals
// themselves; NaN and infinities are left out and counted.
inline constexpr std::int64_t kFloatBlockFrames = 4096;
inline constexpr std::size_t kMaxFloatLanes = 16;
inline constexpr double kFloatLaneLimit = 0x1p480;
constexpr std::size_t FloatLanes(std::size_t channels) {
    return channels >= 1 && channels <= 8 ? 2 * (8 / channels) : 1;
}
static_assert(
    [] {
        for (std::size_t channels = 0; channels <= 2 * kMaxFloatLanes; ++channels) {
            if (!std::has_single_bit(FloatLanes(channels))) {
                return false;
            }
        }
        return true;
    }(),
    "the lanes are a power of two");

// The accumulators of one channel of floating-point samples. Values are compared exactly as stored.
struct FloatChannelStats {
    double MinValue = 0.0;
    double MaxValue = 0.0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    // The lanes of the block under way.
    double LaneSums[kMaxFloatLanes] = {};
    double LaneSquares[kMaxFloatLanes] = {};
    // The closed blocks and the samples beyond the lanes' limit.
    ExactSum Sum;
    ExactSum SumSquares;
    std::int64_t Finite = 0;
    std::int64_t NonFinite = 0;

    friend bool operator==(const FloatChannelStats&, const FloatChannelStats&) = default;
};

// Closes the block under way: its lanes (the first `lanes`) go into the totals and start again from zero.
void CloseFloatBlock(FloatChannelStats& stats, std::size_t lanes);
// The totals including the block under way, as CloseFloatBlock would leave them.
ExactSum FloatSum(const FloatChannelStats& stats, std::size_t lanes);
ExactSum FloatSumSquares(const FloatChannelStats& stats, std::size_t lanes);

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

// The exact square of an integer sample: 64 bits for the values of up to 32 bits, 128 for wider ones.
inline std::uint64_t SquareOf(std::int32_t v) {
    return static_cast<std::uint64_t>(std::int64_t{v} * v);
}
__extension__ using UnsignedSquare128 = unsigned __int128;
inline UnsignedSquare128 SquareOf(std::int64_t v) {
    const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    return UnsignedSquare128{magnitude} * magnitude;
}

// The counting rule of integer samples as a plain loop, one sample after another, for the accumulators of
// any width (ChannelStats, and the wider ones of sample_counter.h).
template <typename Coding, typename Stats>
void CountIntegersPlain(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                        std::int64_t firstFrame, Stats* stats) {
    const auto count = [data, frames, firstFrame](std::size_t interleaved, Stats* into) {
        const std::uint8_t* p = data;
        for (std::size_t f = 0; f < frames; ++f) {
            const std::int64_t position = firstFrame + static_cast<std::int64_t>(f);
            for (std::size_t c = 0; c < interleaved; ++c) {
                const typename Coding::Value v = Coding::Read(p);
                p += Coding::kBytes;
                Stats& s = into[c];
                TrackExtremes(s, v, position);
                s.Sum += v;
                s.SumSquares.Add(SquareOf(v));
            }
        }
    };
    if (channels == 1) {
        // One channel in a copy that no sample byte can alias, so that its sums stay in registers.
        Stats mono = *stats;
        count(1, &mono);
        *stats = mono;
    } else {
        count(channels, stats);
    }
}

// Counts frames interleaved samples per frame (channels samples, channel 1 first) from data into
// stats[0 .. channels-1]. firstFrame is the position of the first frame in the file (1 for the file's
// first frame). Runs the fastest kernel the processor supports (sample_kernel.h); all give the same
// figures.
void CountFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                 std::int64_t firstFrame, ChannelStats* stats);

// CountFrames for IEEE float samples (SampleCoding::Float32 or Float64), in the order described above.
void CountFloatFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                      std::int64_t firstFrame, FloatChannelStats* stats);

} // namespace pelarion
