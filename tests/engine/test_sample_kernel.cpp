// Every kernel against a plain loop written here from the counting rule: the same extremes, the same
// first positions, the same exact sums, bit for bit, over many shapes of data.
#include "channel_stats.h"
#include "sample_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pelarion {
namespace {

__extension__ typedef unsigned __int128 Wide;

// The yardstick: one sample after another, strict comparisons, 128-bit squares.
struct Expected {
    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    std::int64_t Sum = 0;
    Wide SumSquares = 0;
};

std::int32_t Decode(const std::uint8_t* p, SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return (p[0] - 128) * 256;
    case SampleCoding::Signed16:
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case SampleCoding::Signed24: {
        const std::int32_t raw = p[0] | p[1] << 8 | p[2] << 16;
        return raw >= 1 << 23 ? raw - (1 << 24) : raw;
    }
    case SampleCoding::Signed32:
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    default: // floating point has only the plain loop: nothing to compare it with here
        break;
    }
    return 0;
}

std::vector<Expected> PlainLoop(const std::vector<std::uint8_t>& data, std::size_t channels,
                                SampleCoding coding, std::int64_t firstFrame) {
    std::vector<Expected> out(channels);
    const std::size_t width = BytesPerSample(coding);
    const std::size_t frames = data.size() / (width * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::int32_t v = Decode(&data[(f * channels + c) * width], coding);
            Expected& e = out[c];
            if (v > e.MaxValue) {
                e.MaxValue = v;
                e.MaxFrame = firstFrame + static_cast<std::int64_t>(f);
            }
            if (v < e.MinValue) {
                e.MinValue = v;
                e.MinFrame = firstFrame + static_cast<std::int64_t>(f);
            }
            e.Sum += v;
            e.SumSquares += static_cast<Wide>(static_cast<std::int64_t>(v) * v);
        }
    }
    return out;
}

void ExpectSame(const std::vector<Expected>& expected, const std::vector<ChannelStats>& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        const Expected& e = expected[c];
        const ChannelStats& g = got[c];
        EXPECT_EQ(g.MinValue, e.MinValue);
        EXPECT_EQ(g.MinFrame, e.MinFrame);
        EXPECT_EQ(g.MaxValue, e.MaxValue);
        EXPECT_EQ(g.MaxFrame, e.MaxFrame);
        EXPECT_EQ(g.Sum, e.Sum);
        EXPECT_EQ(g.SumSquares.Low, static_cast<std::uint64_t>(e.SumSquares));
        EXPECT_EQ(g.SumSquares.High, static_cast<std::uint64_t>(e.SumSquares >> 64));
    }
}

// Sample values in the coding's own terms (bytes 0..255 for 8-bit) and their file bytes.
std::int64_t Lowest(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return 0;
    case SampleCoding::Signed16:
        return -32768;
    case SampleCoding::Signed24:
        return -8388608;
    case SampleCoding::Signed32:
        return INT32_MIN;
    default:
        break;
    }
    return 0;
}

std::int64_t Highest(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return 255;
    case SampleCoding::Signed16:
        return 32767;
    case SampleCoding::Signed24:
        return 8388607;
    case SampleCoding::Signed32:
        return INT32_MAX;
    default:
        break;
    }
    return 0;
}

std::int64_t Middle(SampleCoding coding) {
    return coding == SampleCoding::Unsigned8 ? 128 : 0;
}

void Put(std::vector<std::uint8_t>& out, std::int64_t value, SampleCoding coding) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < BytesPerSample(coding); ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// A shape gives the value of channel c in frame f of n frames.
struct Shape {
    const char* name;
    std::function<std::int64_t(SampleCoding, std::size_t c, std::size_t f, std::size_t n, std::mt19937_64&)>
        value;
};

std::int64_t Uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"random_full_range", [](SampleCoding k, std::size_t, std::size_t, std::size_t,
                                 std::mt19937_64& r) { return Uniform(r, Lowest(k), Highest(k)); }},
        // Few distinct values: many ties, so only the first occurrence may set a position.
        {"few_values_many_ties",
         [](SampleCoding k, std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             const std::int64_t pick = Uniform(r, 0, 4);
             return pick == 0 ? Lowest(k) : pick == 1 ? Highest(k) : Middle(k) + pick - 3;
         }},
        // Every block beats the running extreme.
        {"rising_ramp",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             return Lowest(k) + static_cast<std::int64_t>(
                                    (f * 7 + c) % static_cast<std::size_t>(Highest(k) - Lowest(k) + 1));
         }},
        {"falling_ramp",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             return Highest(k) - static_cast<std::int64_t>(
                                     (f * 5 + c) % static_cast<std::size_t>(Highest(k) - Lowest(k) + 1));
         }},
        // Extremes that grow by the smallest step now and then: each new one only just beats the last.
        {"slow_rise",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             return Middle(k) + static_cast<std::int64_t>((f / 37 + c) % 1000);
         }},
        {"slow_fall",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             return Middle(k) - static_cast<std::int64_t>((f / 41 + c) % 100);
         }},
        {"lowest_everywhere",
         [](SampleCoding k, std::size_t, std::size_t, std::size_t, std::mt19937_64&) { return Lowest(k); }},
        {"highest_everywhere",
         [](SampleCoding k, std::size_t, std::size_t, std::size_t, std::mt19937_64&) { return Highest(k); }},
        {"silence",
         [](SampleCoding k, std::size_t, std::size_t, std::size_t, std::mt19937_64&) { return Middle(k); }},
        // Quiet noise; the extremes only in the last frame (odd channels the lowest, even the highest).
        {"extremes_in_the_last_frame",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t n, std::mt19937_64& r) {
             if (f + 1 == n) {
                 return c % 2 == 0 ? Lowest(k) : Highest(k);
             }
             return Middle(k) + Uniform(r, -3, 3);
         }},
        // Extremes in the first frame, equalled again in the last one.
        {"extremes_first_and_last",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t n, std::mt19937_64& r) {
             if (f == 0 || f + 1 == n) {
                 return (c + f) % 2 == 0 ? Lowest(k) : Highest(k);
             }
             return Middle(k) + Uniform(r, -100, 100);
         }},
    };
    return shapes;
}

// Frame counts around the vector steps and blocks of every kernel (16 to 128 samples a step, 128 steps
// a block) and odd ones.
const std::vector<std::size_t> kFrameCounts = {0,    1,     2,     3,     5,     15,    16,    17,   31,
                                               32,   33,    63,    64,    65,    127,   128,   129,  255,
                                               1023, 2047,  2048,  2049,  4095,  4096,  4097,  8191, 8192,
                                               8193, 16383, 16384, 16385, 32767, 32768, 32769, 40001};

const SampleCoding kCodings[] = {SampleCoding::Unsigned8, SampleCoding::Signed16, SampleCoding::Signed24,
                                 SampleCoding::Signed32};

const char* CodingName(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return "8-bit";
    case SampleCoding::Signed16:
        return "16-bit";
    case SampleCoding::Signed24:
        return "24-bit";
    case SampleCoding::Signed32:
        return "32-bit";
    default:
        break;
    }
    return "?";
}

std::vector<std::uint8_t> Make(const Shape& shape, SampleCoding coding, std::size_t channels,
                               std::size_t frames, std::mt19937_64& random) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frames * channels * BytesPerSample(coding));
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            Put(bytes, shape.value(coding, c, f, frames, random), coding);
        }
    }
    return bytes;
}

// Full frame counts where the vector kernels work (8-bit and 16-bit, mono and stereo); the plain
// path of the other formats needs fewer.
std::vector<std::size_t> FrameCountsFor(SampleCoding coding, std::size_t channels) {
    const bool vectorised =
        (coding == SampleCoding::Unsigned8 || coding == SampleCoding::Signed16) && channels <= 2;
    std::vector<std::size_t> counts;
    for (const std::size_t n : kFrameCounts) {
        if (vectorised || n <= 4097) {
            counts.push_back(n);
        }
    }
    return counts;
}

std::string Case(const Shape& shape, SampleCoding coding, std::size_t channels, std::size_t frames) {
    return std::string(shape.name) + ", " + CodingName(coding) + ", " + std::to_string(channels) +
           " channels, " + std::to_string(frames) + " frames";
}

// One call over the whole data, from an odd address (the kernels may not assume alignment).
TEST(SampleKernels, OneCallMatchesThePlainLoop) {
    std::mt19937_64 random(20240501);
    for (const Shape& shape : Shapes()) {
        for (const SampleCoding coding : kCodings) {
            for (std::size_t channels = 1; channels <= 5; ++channels) {
                for (const std::size_t frames : FrameCountsFor(coding, channels)) {
                    SCOPED_TRACE(Case(shape, coding, channels, frames));
                    const std::vector<std::uint8_t> bytes = Make(shape, coding, channels, frames, random);
                    const std::vector<Expected> expected = PlainLoop(bytes, channels, coding, 1);
                    std::vector<std::uint8_t> shifted(bytes.size() + 1);
                    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
                    for (const SampleKernel kernel : SupportedKernels()) {
                        SCOPED_TRACE(KernelName(kernel));
                        std::vector<ChannelStats> stats(channels);
                        CountFramesWith(kernel, shifted.data() + 1, frames, channels, coding, 1,
                                        stats.data());
                        ASSERT_NO_FATAL_FAILURE(ExpectSame(expected, stats));
                        if (HasFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// The data in pieces, as the block-wise scan hands it over: the pieces continue each other's figures,
// whatever frame they start at.
TEST(SampleKernels, PiecesContinueEachOther) {
    std::mt19937_64 random(77);
    for (const Shape& shape : Shapes()) {
        for (const SampleCoding coding : kCodings) {
            for (std::size_t channels = 1; channels <= 5; ++channels) {
                for (int round = 0; round < 4; ++round) {
                    const auto frames = static_cast<std::size_t>(Uniform(random, 0, 20000));
                    const std::int64_t firstFrame = round % 2 == 0 ? 1 : 5000000001;
                    SCOPED_TRACE(Case(shape, coding, channels, frames));
                    const std::vector<std::uint8_t> bytes = Make(shape, coding, channels, frames, random);
                    const std::vector<Expected> expected = PlainLoop(bytes, channels, coding, firstFrame);
                    std::vector<std::size_t> cuts{0, frames};
                    for (int i = 0; i < 3; ++i) {
                        cuts.push_back(
                            static_cast<std::size_t>(Uniform(random, 0, static_cast<std::int64_t>(frames))));
                    }
                    std::sort(cuts.begin(), cuts.end());
                    const std::size_t frameBytes = channels * BytesPerSample(coding);
                    for (const SampleKernel kernel : SupportedKernels()) {
                        SCOPED_TRACE(KernelName(kernel));
                        std::vector<ChannelStats> stats(channels);
                        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                            CountFramesWith(kernel, bytes.data() + cuts[i] * frameBytes,
                                            cuts[i + 1] - cuts[i], channels, coding,
                                            firstFrame + static_cast<std::int64_t>(cuts[i]), stats.data());
                        }
                        ASSERT_NO_FATAL_FAILURE(ExpectSame(expected, stats));
                        if (HasFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Long runs of full-scale values: the largest lane sums the kernels build, with exact totals.
TEST(SampleKernels, LongFullScaleRunsKeepExactSums) {
    for (const SampleCoding coding : {SampleCoding::Unsigned8, SampleCoding::Signed16}) {
        for (std::size_t channels = 1; channels <= 2; ++channels) {
            for (const std::int64_t value : {Lowest(coding), Highest(coding)}) {
                const std::size_t frames = (std::size_t{1} << 21) + 3;
                SCOPED_TRACE(std::string(CodingName(coding)) + ", " + std::to_string(channels) +
                             " channels, " + std::to_string(value));
                std::vector<std::uint8_t> sample;
                Put(sample, value, coding);
                std::vector<std::uint8_t> bytes;
                for (std::size_t i = 0; i < frames * channels; ++i) {
                    bytes.insert(bytes.end(), sample.begin(), sample.end());
                }
                const std::vector<Expected> expected = PlainLoop(bytes, channels, coding, 1);
                for (const SampleKernel kernel : SupportedKernels()) {
                    SCOPED_TRACE(KernelName(kernel));
                    std::vector<ChannelStats> stats(channels);
                    CountFramesWith(kernel, bytes.data(), frames, channels, coding, 1, stats.data());
                    ExpectSame(expected, stats);
                }
            }
        }
    }
}

// The entry point the scans use picks one of the kernels and gives the same figures.
TEST(CountFrames, UsesASupportedKernelWithTheSameFigures) {
    const std::vector<SampleKernel> kernels = SupportedKernels();
    EXPECT_EQ(kernels.front(), SampleKernel::Portable);
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), ActiveKernel()), kernels.end());
    std::mt19937_64 random(5);
    for (const SampleCoding coding : {SampleCoding::Unsigned8, SampleCoding::Signed16}) {
        for (std::size_t channels = 1; channels <= 2; ++channels) {
            const std::vector<std::uint8_t> bytes = Make(Shapes()[0], coding, channels, 50000, random);
            std::vector<ChannelStats> stats(channels);
            CountFrames(bytes.data(), 50000, channels, coding, 1, stats.data());
            ExpectSame(PlainLoop(bytes, channels, coding, 1), stats);
        }
    }
}

} // namespace
} // namespace pelarion
