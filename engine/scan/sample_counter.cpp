/*
 * Accumulates per-channel level statistics over successive blocks of frames and turns them into a
 * ScanResult. A counter sizes exactly one of three per-channel stats vectors, chosen by its
 * coding: narrow integers, wider integers or floats. Count sends each block to the matching kernel
 * with the number of the block's first frame. Merge folds in a counter that covered the frames
 * directly after this one's, and Result divides the sums once, at the end.
 */
#include "scan/sample_counter.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pelarion {

double Sum256::ToDouble() const {
    constexpr double kTwoTo128 = 340282366920938463463374607431768211456.0;
    // High counts units of 2^128. High = 1 and Low = 5 give 2^128 + 5, rounded to the nearest
    // double.
    return static_cast<double>(High) * kTwoTo128 + static_cast<double>(Low);
}

SampleCounter::SampleCounter(SampleCoding coding, std::size_t channels, std::int64_t firstFrame)
    : coding_(coding), channels_(channels), first_(firstFrame) {
    Restart();
}

// Clears all three vectors and sizes only the one the coding needs with freshly constructed stats.
// frames_ returns to 0, so the next Count numbers frames from first_ again.
void SampleCounter::Restart() {
    frames_ = 0;
    narrow_.clear();
    wide_.clear();
    float_.clear();
    if (FactsOf(coding_).Narrow()) {
        narrow_.resize(channels_);
    } else if (FactsOf(coding_).Float) {
        float_.resize(channels_);
    } else {
        wide_.resize(channels_);
    }
}

void SampleCounter::Count(const std::uint8_t* data, std::size_t frames) {
    if (frames == 0) {
        return;
    }
    // Frame numbers run on across calls: with firstFrame 1 and 4096 frames already counted, this
    // block starts at frame 4097.
    const std::int64_t first = first_ + frames_;
    // The coding becomes a compile-time type. Narrow integers go to CountFrames, floats to
    // CountFloatFrames, and wider integers to the plain loop.
    WithCoding(coding_, [&]<typename Coding>() {
        if constexpr (Coding::kNarrow) {
            CountFrames(data, frames, channels_, coding_, first, narrow_.data());
        } else if constexpr (Coding::kFloat) {
            CountFloatFrames(data, frames, channels_, coding_, first, float_.data());
        } else {
            CountIntegersPlain<Coding>(data, frames, channels_, first, wide_.data());
        }
    });
    frames_ += static_cast<std::int64_t>(frames);
}

namespace {

// Later extremes count only where they go beyond the earlier ones: the first position wins.
template <typename Stats> void MergeExtremes(Stats& s, const Stats& later) {
    // Strict comparisons: on a tie the earlier frame keeps its place.
    if (later.MaxValue > s.MaxValue) {
        s.MaxValue = later.MaxValue;
        s.MaxFrame = later.MaxFrame;
    }
    if (later.MinValue < s.MinValue) {
        s.MinValue = later.MinValue;
        s.MinFrame = later.MinFrame;
    }
}

} // namespace

// later must share this counter's coding and channel count, since its vectors are indexed by this
// counter's sizes.
void SampleCounter::Merge(const SampleCounter& later) {
    for (std::size_t c = 0; c < narrow_.size(); ++c) {
        MergeExtremes(narrow_[c], later.narrow_[c]);
        narrow_[c].Sum += later.narrow_[c].Sum;
        narrow_[c].SumSquares.Add(later.narrow_[c].SumSquares);
    }
    for (std::size_t c = 0; c < wide_.size(); ++c) {
        MergeExtremes(wide_[c], later.wide_[c]);
        wide_[c].Sum += later.wide_[c].Sum;
        wide_[c].SumSquares.Add(later.wide_[c].SumSquares);
    }
    for (std::size_t c = 0; c < float_.size(); ++c) {
        FloatChannelStats& s = float_[c];
        const FloatChannelStats& l = later.float_[c];
        MergeExtremes(s, l);
        // These frames ended with a block, whose lanes are closed: the later block under way goes on.
        s.Sum.Add(l.Sum);
        s.SumSquares.Add(l.SumSquares);
        std::copy(std::begin(l.LaneSums), std::end(l.LaneSums), std::begin(s.LaneSums));
        std::copy(std::begin(l.LaneSquares), std::end(l.LaneSquares), std::begin(s.LaneSquares));
        // Finite and non-finite counts simply add.
        s.Finite += l.Finite;
        s.NonFinite += l.NonFinite;
    }
    frames_ += later.frames_;
}

ScanResult SampleCounter::Result() const {
    ScanResult result;
    result.Frames = frames_;
    result.FullScale = FactsOf(coding_).FullScale;
    result.Channels.resize(channels_);
    const auto frames = static_cast<double>(frames_);
    for (std::size_t c = 0; c < channels_; ++c) {
        ChannelLevels& out = result.Channels[c];
        // Integer samples of any width: exact sums, divided once at the end.
        const auto integerLevels = [frames](const auto& s) {
            // Mean is Sum / frames and RMS is sqrt(SumSquares / frames); with no frames both are 0
            // rather than 0/0. Samples 3 and -4 give a mean of -0.5 and an RMS of sqrt(12.5),
            // about 3.54. Integers have no non-finite samples, hence the final 0.
            return ChannelLevels{static_cast<double>(s.MinValue),
                                 static_cast<double>(s.MaxValue),
                                 s.MinFrame,
                                 s.MaxFrame,
                                 frames > 0 ? static_cast<double>(s.Sum) / frames : 0.0,
                                 frames > 0 ? std::sqrt(s.SumSquares.ToDouble() / frames) : 0.0,
                                 0};
        };
        // The sized vector tells which form this counter counts in.
        if (!narrow_.empty()) {
            out = integerLevels(narrow_[c]);
        } else if (!wide_.empty()) {
            out = integerLevels(wide_[c]);
        } else {
            const FloatChannelStats& s = float_[c];
            // Float means divide by the finite samples only; non-finite ones are reported
            // separately, in NonFinite.
            const auto finite = static_cast<long double>(s.Finite);
            const std::size_t lanes = FloatLanes(channels_);
            // Both lie within the largest magnitude counted, so they fit a double; the sum of squares may
            // not, so the division comes first, in long double.
            out = {s.MinValue,
                   s.MaxValue,
                   s.MinFrame,
                   s.MaxFrame,
                   s.Finite > 0 ? static_cast<double>(FloatSum(s, lanes).Total() / finite) : 0.0,
                   s.Finite > 0 ? static_cast<double>(std::sqrt(FloatSumSquares(s, lanes).Total() / finite))
                                : 0.0,
                   s.NonFinite};
        }
    }
    return result;
}

} // namespace pelarion
