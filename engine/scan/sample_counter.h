#pragma once

#include "scan/channel_stats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

// The figures of one channel, on the scale of its counted values (see FullScale), ready for the table.
struct ChannelLevels {
    double MinValue = 0.0;
    double MaxValue = 0.0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    double Average = 0.0;
    double Rms = 0.0;
    // Floating-point samples that are NaN or infinite; they are left out of every other figure.
    std::int64_t NonFinite = 0;
};

// What a sample scan found.
struct ScanResult {
    std::vector<ChannelLevels> Channels;
    // Frames counted (fewer than FrameCount when the file holds fewer samples).
    std::int64_t Frames = 0;
    double FullScale = 32768.0;
};

// An unsigned 256-bit sum: the squares of 64-bit samples (up to 2^126 each) stay exact over any file.
struct Sum256 {
    __extension__ using Half = unsigned __int128;
    Half Low = 0;
    Half High = 0;

    void Add(Half value) {
        Low += value;
        High += Low < value ? 1U : 0U;
    }
    void Add(const Sum256& other) {
        Add(other.Low);
        High += other.High;
    }
    double ToDouble() const;
};

// The accumulators of one channel of integer samples of 33 to 64 bits: exact sums as for ChannelStats,
// in wider integers.
struct WideChannelStats {
    __extension__ using Int128 = __int128;
    std::int64_t MinValue = 0;
    std::int64_t MaxValue = 0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    Int128 Sum = 0;
    Sum256 SumSquares;
};

// Counts the interleaved samples of one file, block after block, with the accumulators its coding
// needs: the sample kernels for integers of up to 32 bits and for floating point (FloatChannelStats, in the
// order of channel_stats.h), a plain loop for wider integers. Every path that delivers samples (mapped, read,
// decoded) counts through one of these.
class SampleCounter {
public:
    // firstFrame: the position of the first frame it counts (the file's first frame has position 1).
    SampleCounter(SampleCoding coding, std::size_t channels, std::int64_t firstFrame = 1);

    // Counts frames frames from data (channels samples each, channel 1 first), which follow the frames
    // counted so far.
    void Count(const std::uint8_t* data, std::size_t frames);
    // Forgets all that was counted.
    void Restart();
    // Takes in what later counted: the frames right after these, of the same coding and channels, from the
    // start of a float block (a position of n * kFloatBlockFrames + 1, channel_stats.h). The figures are
    // those of one counter over all the frames.
    void Merge(const SampleCounter& later);

    SampleCoding Coding() const { return coding_; }
    std::size_t Channels() const { return channels_; }
    std::size_t FrameBytes() const { return channels_ * BytesPerSample(coding_); }
    std::int64_t Frames() const { return frames_; }

    ScanResult Result() const;

private:
    SampleCoding coding_;
    std::size_t channels_;
    std::int64_t first_;
    std::int64_t frames_ = 0;
    // Only the accumulators of the coding's kind are used.
    std::vector<ChannelStats> narrow_;
    std::vector<WideChannelStats> wide_;
    std::vector<FloatChannelStats> float_;
};

} // namespace pelarion
