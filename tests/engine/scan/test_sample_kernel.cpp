// Every kernel against a plain loop written here from the counting rule: the same extremes, the same
// first positions, the same exact sums, bit for bit, over many shapes of data. Floats: the same lanes, the
// same block totals and the same exact sums as the order of channel_stats.h gives.
#include "scan/channel_stats.h"
#include "scan/kernels/sample_kernel.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pelarion {
namespace {

// A 128-bit unsigned integer, a GCC and Clang extension that __extension__ keeps quiet under
// pedantic warnings. It holds the reference sum of squares: one 32-bit full-scale sample squares
// to 2^62, so four of them already overflow 64 bits. ExpectSame splits it into the Low and High
// words that ChannelStats keeps.
__extension__ typedef unsigned __int128 Wide;

// The yardstick: one sample after another, strict comparisons, 128-bit squares.
struct Expected {
    // The extremes start at 0, not at the first sample, and the kernels are held to the same
    // start. A channel whose samples are all above zero therefore keeps MinValue 0 with MinFrame
    // 0, and an all-negative one keeps MaxValue 0 with MaxFrame 0.
    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    // A frame of 0 means no sample moved that extreme. Real positions count from the firstFrame
    // given to PlainLoop, which is 1 or more in every test here.
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    std::int64_t Sum = 0;
    Wide SumSquares = 0;
};

// Turns the bytes of one integer sample into the value the report counts, reading them
// little-endian as in the file.
std::int32_t Decode(const std::uint8_t* p, SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        // Unsigned bytes are centred on 128 and moved onto the 16-bit scale. Byte 0x00 gives
        // -32768, 0x80 gives 0 and 0xFF gives 32512.
        return (p[0] - 128) * 256;
    case SampleCoding::Signed16:
        // The two bytes are promoted to int and joined, and the cast to int16 carries the sign.
        // Bytes 0xFF 0xFF give -1 and 0x00 0x80 give -32768.
        return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case SampleCoding::Signed24: {
        const std::int32_t raw = p[0] | p[1] << 8 | p[2] << 16;
        // Sign extension by hand: raw lies in 0 .. 2^24 - 1, and any value of 2^23 or more stands
        // for a negative one. Bytes FF FF FF give raw 16777215, which becomes -1. Bytes 00 00 80
        // give 8388608, which becomes -8388608.
        return raw >= 1 << 23 ? raw - (1 << 24) : raw;
    }
    case SampleCoding::Signed32:
        // The bytes are joined in uint32 so that shifting the top byte by 24 cannot overflow a
        // signed int. The cast back then gives two's complement, so 00 00 00 80 reads as
        // INT32_MIN.
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    default: // floating point has only the plain loop: nothing to compare it with here
        break;
    }
    // Float codings come out as 0 here. Only the integer codings in kCodings reach PlainLoop;
    // floats are decoded by DecodeFloat.
    return 0;
}

// The reference count, one sample after another in file order, with frame f of the data numbered
// firstFrame + f. Because the comparisons are strict, a tie never moves a position, so the first
// occurrence of an extreme keeps it. Channels must be at least 1.
std::vector<Expected> PlainLoop(const std::vector<std::uint8_t>& data, std::size_t channels,
                                SampleCoding coding, std::int64_t firstFrame) {
    std::vector<Expected> out(channels);
    const std::size_t width = BytesPerSample(coding);
    // Only whole frames are counted; bytes of a trailing partial frame are left out.
    const std::size_t frames = data.size() / (width * channels);
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            const std::int32_t v = Decode(&data[(f * channels + c) * width], coding);
            Expected& e = out[c];
            // Strict comparison is what makes the first occurrence win. With firstFrame 1 and
            // Highest at f = 3 and again at f = 9, MaxFrame stays 4.
            if (v > e.MaxValue) {
                e.MaxValue = v;
                e.MaxFrame = firstFrame + static_cast<std::int64_t>(f);
            }
            if (v < e.MinValue) {
                e.MinValue = v;
                e.MinFrame = firstFrame + static_cast<std::int64_t>(f);
            }
            // Sum stays in int64 for every size used here. The longest 32-bit run, 2^14 + 3 frames
            // of 2^31, totals about 2^45.
            e.Sum += v;
            // The square is formed in int64, where INT32_MIN squared (2^62) still fits, and only
            // then widened to 128 bits for the running total.
            e.SumSquares += static_cast<Wide>(static_cast<std::int64_t>(v) * v);
        }
    }
    return out;
}

// Compares the reference with a kernel's figures field by field. If the channel counts differ, the
// ASSERT returns from this function before any channel is indexed.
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
        // The 128-bit reference is cut into the low 64 bits and the bits above them, to match
        // ChannelStats' two words.
        EXPECT_EQ(g.SumSquares.Low, static_cast<std::uint64_t>(e.SumSquares));
        EXPECT_EQ(g.SumSquares.High, static_cast<std::uint64_t>(e.SumSquares >> 64));
    }
}

// Sample values in the coding's own terms (bytes 0..255 for 8-bit) and their file bytes.
std::int64_t Lowest(SampleCoding coding) {
    // These are the raw values Put writes, not decoded ones. The lowest 8-bit byte 0 decodes to
    // -32768. Float codings fall through to 0.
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

// The raw highest of each container. The 8-bit 255 decodes to 32512, not 32767.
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

// The raw value that decodes to 0: byte 128 for 8-bit, 0 for the signed codings.
std::int64_t Middle(SampleCoding coding) {
    return coding == SampleCoding::Unsigned8 ? 128 : 0;
}

// Writes the low BytesPerSample bytes of the value's two's complement, least significant first.
// Going through uint64 lets negatives come out right: -8388608 as 24-bit becomes bytes 00 00 80,
// and -1 becomes FF FF FF.
void Put(std::vector<std::uint8_t>& out, std::int64_t value, SampleCoding coding) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < BytesPerSample(coding); ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// A shape gives the value of channel c in frame f of n frames.
struct Shape {
    const char* name;
    // Called once per sample by Make, frame by frame and channel by channel. The random draws
    // therefore depend on that order and on the shared generator, so the same seed rebuilds the
    // same data.
    std::function<std::int64_t(SampleCoding, std::size_t c, std::size_t f, std::size_t n, std::mt19937_64&)>
        value;
};

// A uniform draw with both ends included.
std::int64_t Uniform(std::mt19937_64& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

const std::vector<Shape>& Shapes() {
    // Built once on first use; the shapes hold no state of their own, since the generator comes in
    // from the caller.
    static const std::vector<Shape> shapes = {
        {"random_full_range", [](SampleCoding k, std::size_t, std::size_t, std::size_t,
                                 std::mt19937_64& r) { return Uniform(r, Lowest(k), Highest(k)); }},
        // Few distinct values: many ties, so only the first occurrence may set a position.
        {"few_values_many_ties",
         [](SampleCoding k, std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             // Pick 0 gives the lowest, 1 the highest, and 2, 3 or 4 give Middle - 1, Middle or
             // Middle + 1. For 8-bit these are bytes 0, 255, 127, 128 and 129.
             const std::int64_t pick = Uniform(r, 0, 4);
             return pick == 0 ? Lowest(k) : pick == 1 ? Highest(k) : Middle(k) + pick - 3;
         }},
        // Every block beats the running extreme.
        {"rising_ramp",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             // Steps up by 7 a frame and wraps modulo the range size, offset by the channel index.
             // For 8-bit (256 values) it wraps about every 37 frames; for 32-bit the range is
             // 2^32, so it never wraps at these frame counts.
             return Lowest(k) + static_cast<std::int64_t>(
                                    (f * 7 + c) % static_cast<std::size_t>(Highest(k) - Lowest(k) + 1));
         }},
        {"falling_ramp",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             // The mirror of the rising ramp: down by 5 a frame from the highest, wrapping in the
             // same way.
             return Highest(k) - static_cast<std::int64_t>(
                                     (f * 5 + c) % static_cast<std::size_t>(Highest(k) - Lowest(k) + 1));
         }},
        // Extremes that grow by the smallest step now and then: each new one only just beats the last.
        {"slow_rise",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             // Rises by one every 37 frames and starts again after 1000 steps, so a new maximum
             // appears only at multiples of 37 frames, one unit above the last.
             return Middle(k) + static_cast<std::int64_t>((f / 37 + c) % 1000);
         }},
        {"slow_fall",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t, std::mt19937_64&) {
             // Falls by one every 41 frames and returns to Middle after 100 steps. Each new
             // minimum is just one unit below the previous one.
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
             // Noise of at most ±3 around the middle leaves the last frame's full-scale values as
             // the only extremes. The kernels' handling of the frames after their last whole step
             // or vector decides the result.
             if (f + 1 == n) {
                 return c % 2 == 0 ? Lowest(k) : Highest(k);
             }
             return Middle(k) + Uniform(r, -3, 3);
         }},
        // Extremes in the first frame, equalled again in the last one.
        {"extremes_first_and_last",
         [](SampleCoding k, std::size_t c, std::size_t f, std::size_t n, std::mt19937_64& r) {
             // Frame 0 gives channel 0 the lowest. The last frame repeats the same kind of extreme
             // only when c + f has the same parity, and then strict comparison keeps the position
             // from frame 0. Noise of ±100 stays inside the 8-bit range around 128.
             if (f == 0 || f + 1 == n) {
                 return (c + f) % 2 == 0 ? Lowest(k) : Highest(k);
             }
             return Middle(k) + Uniform(r, -100, 100);
         }},
    };
    // The same vector is returned on every call, so Shapes()[0] is always random_full_range.
    return shapes;
}

// Frame counts around the vector steps and blocks of every kernel (16 to 128 samples a step, 128 steps
// a block) and odd ones.
const std::vector<std::size_t> kFrameCounts = {0,    1,     2,     3,     5,     15,    16,    17,   31,
                                               32,   33,    63,    64,    65,    127,   128,   129,  255,
                                               1023, 2047,  2048,  2049,  4095,  4096,  4097,  8191, 8192,
                                               8193, 16383, 16384, 16385, 32767, 32768, 32769, 40001};

// Only the integer codings; the floats have their own yardstick and shapes below.
const SampleCoding kCodings[] = {SampleCoding::Unsigned8, SampleCoding::Signed16, SampleCoding::Signed24,
                                 SampleCoding::Signed32};

// A label for the failure traces; float codings show as "?".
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

// Writes frames in interleaved order, channels inner, which is the order PlainLoop and the kernels
// read. Random draws are used up in that same order.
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

// The channel counts: the kernels count 1 to 8 channels (9 shows that more go to the plain loop).
constexpr std::size_t kMostChannels = 9;

// The most frames worth counting: several blocks of the mono and stereo kernels (8-bit and 16-bit), several
// of the lane kernels (256 vectors of up to 16 frames), a few thousand for the plain loop.
std::size_t MostFrames(SampleCoding coding, std::size_t channels) {
    // Caps the frame counts so the nested loops stay affordable. 8-bit and 16-bit mono or stereo
    // go up to 40001 frames. Other layouts up to detail::kMaxVectorChannels go to 8193, and wider
    // ones to 4097.
    if ((coding == SampleCoding::Unsigned8 || coding == SampleCoding::Signed16) && channels <= 2) {
        return 40001;
    }
    return channels <= detail::kMaxVectorChannels ? 8193 : 4097;
}

// kFrameCounts is ascending, so the filter keeps a prefix of it. 16-bit mono keeps all 35 counts,
// up to 40001.
std::vector<std::size_t> FrameCountsFor(SampleCoding coding, std::size_t channels) {
    std::vector<std::size_t> counts;
    for (const std::size_t n : kFrameCounts) {
        if (n <= MostFrames(coding, channels)) {
            counts.push_back(n);
        }
    }
    return counts;
}

// The trace label, for example "silence, 16-bit, 2 channels, 129 frames".
std::string Case(const Shape& shape, SampleCoding coding, std::size_t channels, std::size_t frames) {
    return std::string(shape.name) + ", " + CodingName(coding) + ", " + std::to_string(channels) +
           " channels, " + std::to_string(frames) + " frames";
}

// One call over the whole data, from an odd address (the kernels may not assume alignment).
TEST(SampleKernels, OneCallMatchesThePlainLoop) {
    // A fixed seed makes every run build the same data, so a failure can be repeated.
    std::mt19937_64 random(20240501);
    for (const Shape& shape : Shapes()) {
        for (const SampleCoding coding : kCodings) {
            for (std::size_t channels = 1; channels <= kMostChannels; ++channels) {
                for (const std::size_t frames : FrameCountsFor(coding, channels)) {
                    SCOPED_TRACE(Case(shape, coding, channels, frames));
                    const std::vector<std::uint8_t> bytes = Make(shape, coding, channels, frames, random);
                    // Positions count from 1, the same start passed to the kernels.
                    const std::vector<Expected> expected = PlainLoop(bytes, channels, coding, 1);
                    // The copy sits one byte into a fresh vector, so the kernel's pointer is one
                    // past the buffer's start. With 0 frames the vector still holds one byte, so
                    // the pointer stays valid.
                    std::vector<std::uint8_t> shifted(bytes.size() + 1);
                    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
                    for (const SampleKernel kernel : SupportedKernels()) {
                        SCOPED_TRACE(KernelName(kernel));
                        // A fresh stats vector for each kernel, so no kernel continues another
                        // one's figures.
                        std::vector<ChannelStats> stats(channels);
                        CountFramesWith(kernel, shifted.data() + 1, frames, channels, coding, 1,
                                        stats.data());
                        // ASSERT_NO_FATAL_FAILURE turns a failed ASSERT inside ExpectSame into a
                        // fatal failure here. HasFailure then also catches plain EXPECT failures
                        // and ends the whole test at the first bad case, instead of repeating it
                        // over thousands of cases.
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
            for (std::size_t channels = 1; channels <= kMostChannels; ++channels) {
                for (int round = 0; round < 4; ++round) {
                    // A random frame count up to half the cap, which may be 0.
                    const auto frames = static_cast<std::size_t>(
                        Uniform(random, 0, static_cast<std::int64_t>(MostFrames(coding, channels) / 2)));
                    // Even rounds start at frame 1. Odd rounds start beyond the 32-bit range, so
                    // positions must be carried in 64 bits.
                    const std::int64_t firstFrame = round % 2 == 0 ? 1 : 5000000001;
                    SCOPED_TRACE(Case(shape, coding, channels, frames));
                    const std::vector<std::uint8_t> bytes = Make(shape, coding, channels, frames, random);
                    const std::vector<Expected> expected = PlainLoop(bytes, channels, coding, firstFrame);
                    // The ends 0 and frames plus three random cuts, sorted. Equal cuts give empty
                    // pieces, which must change nothing. For example, 1000 frames with cuts 412,
                    // 87 and 412 give pieces of 87, 325, 0 and 588 frames.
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
                            // Each piece gets its own start pointer and its absolute first frame,
                            // and all pieces share one stats array, so their figures pile up as if
                            // counted in one call.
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
    // One long run per row: coding, channel count and frame count, filled with a single value.
    struct Row {
        SampleCoding coding;
        std::size_t channels;
        std::size_t frames;
    };
    // The mono and stereo kernels over 2^21 frames; the lane kernels over several of their blocks (256
    // vectors), where 24-bit lane sums reach 2^31 and 32-bit squares 2^62 each.
    const Row rows[] = {
        {SampleCoding::Unsigned8, 1, (std::size_t{1} << 21) + 3},
        {SampleCoding::Unsigned8, 2, (std::size_t{1} << 21) + 3},
        {SampleCoding::Signed16, 1, (std::size_t{1} << 21) + 3},
        {SampleCoding::Signed16, 2, (std::size_t{1} << 21) + 3},
        {SampleCoding::Unsigned8, 7, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed16, 6, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed24, 1, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed24, 3, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed24, 8, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed32, 1, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed32, 5, (std::size_t{1} << 14) + 3},
        {SampleCoding::Signed32, 8, (std::size_t{1} << 14) + 3},
    };
    for (const Row& row : rows) {
        // Every sample is the raw lowest or the raw highest. For 8-bit the raw lowest 0 decodes to
        // -32768, so the sums are negative.
        for (const std::int64_t value : {Lowest(row.coding), Highest(row.coding)}) {
            SCOPED_TRACE(std::string(CodingName(row.coding)) + ", " + std::to_string(row.channels) +
                         " channels, " + std::to_string(value));
            std::vector<std::uint8_t> sample;
            // One sample's bytes, repeated frames × channels times to fill the run.
            Put(sample, value, row.coding);
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < row.frames * row.channels; ++i) {
                bytes.insert(bytes.end(), sample.begin(), sample.end());
            }
            // Worked size: 32-bit with 8 channels puts 2^14 + 3 squares of 2^62 in each channel,
            // about 2^76. The High word must be right.
            const std::vector<Expected> expected = PlainLoop(bytes, row.channels, row.coding, 1);
            for (const SampleKernel kernel : SupportedKernels()) {
                SCOPED_TRACE(KernelName(kernel));
                std::vector<ChannelStats> stats(row.channels);
                CountFramesWith(kernel, bytes.data(), row.frames, row.channels, row.coding, 1, stats.data());
                // Plain ExpectSame without the early exit: every kernel is checked on every row
                // and each failure is reported.
                ExpectSame(expected, stats);
            }
        }
    }
}

// The entry point the scans use picks one of the kernels and gives the same figures.
TEST(CountFrames, UsesASupportedKernelWithTheSameFigures) {
    // SupportedKernels lists Portable first. The kernel ActiveKernel names must be among the
    // supported ones.
    const std::vector<SampleKernel> kernels = SupportedKernels();
    EXPECT_EQ(kernels.front(), SampleKernel::Portable);
    EXPECT_NE(std::find(kernels.begin(), kernels.end(), ActiveKernel()), kernels.end());
    std::mt19937_64 random(5);
    for (const SampleCoding coding : {SampleCoding::Unsigned8, SampleCoding::Signed16}) {
        for (std::size_t channels = 1; channels <= 2; ++channels) {
            // Shapes()[0] is random_full_range. CountFrames chooses its kernel itself and must
            // give the same figures as PlainLoop.
            const std::vector<std::uint8_t> bytes = Make(Shapes()[0], coding, channels, 50000, random);
            std::vector<ChannelStats> stats(channels);
            CountFrames(bytes.data(), 50000, channels, coding, 1, stats.data());
            ExpectSame(PlainLoop(bytes, channels, coding, 1), stats);
        }
    }
}

// ---- floats ----

// The yardstick for floats, written from the order of channel_stats.h: what each channel's lanes hold now,
// and every term that went into its exact totals.
struct ExpectedFloat {
    // The same zero start as the integers: -0.0 < 0.0 is false, so a signed zero never sets an
    // extreme, while a positive subnormal does.
    double MinValue = 0.0;
    double MaxValue = 0.0;
    std::int64_t MinFrame = 0;
    std::int64_t MaxFrame = 0;
    // Only the first lanes entries are used. The others stay 0.0, and the kernel's unused lanes
    // are compared against those zeros bit for bit.
    double Lanes[kMaxFloatLanes] = {};
    double LaneSquares[kMaxFloatLanes] = {};
    std::vector<double> SumTerms;    // closed blocks' lanes, and samples beyond the lanes' limit
    std::vector<double> SquareTerms; // closed blocks' lanes of squares
    std::vector<double> Squared;     // samples beyond the lanes' limit, whose exact squares count
    // Counted per channel: finite samples, and NaNs or infinities, which are only counted.
    std::int64_t Finite = 0;
    std::int64_t NonFinite = 0;
};

// The first half's sum plus the second half's, down to single lanes.
double Pairwise(const double* lanes, std::size_t n) {
    // Splits in halves, so 4 lanes add as (l0 + l1) + (l2 + l3). The lane counts here (16, 8, 4, 2
    // or 1) are powers of two, so the halves are equal and no lane is left out.
    return n == 1 ? lanes[0] : Pairwise(lanes, n / 2) + Pairwise(lanes + n / 2, n / 2);
}

// Joins the bytes little-endian and reinterprets the bits. A float32 becomes a double exactly, so
// comparing in double loses nothing.
double DecodeFloat(const std::uint8_t* p, SampleCoding coding) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < BytesPerSample(coding); ++i) {
        bits |= std::uint64_t{p[i]} << (8 * i);
    }
    return coding == SampleCoding::Float32 ? std::bit_cast<float>(static_cast<std::uint32_t>(bits))
                                           : std::bit_cast<double>(bits);
}

// The reference for floats, kept in the lanes and blocks order the kernels use. A frame's lane and
// the block closes depend on its absolute position, not on where a piece starts, which is what
// lets pieces continue each other.
std::vector<ExpectedFloat> PlainFloatLoop(const std::vector<std::uint8_t>& data, std::size_t channels,
                                          SampleCoding coding, std::int64_t firstFrame) {
    std::vector<ExpectedFloat> out(channels);
    const std::size_t width = BytesPerSample(coding);
    const std::size_t frames = data.size() / (width * channels);
    // Two vectors of eight lanes, shared by the channels of a frame.
    const std::size_t lanes = channels <= 8 ? 2 * (8 / channels) : 1;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::int64_t position = firstFrame + static_cast<std::int64_t>(f);
        // Frame 1 falls in lane 0. With stereo (8 lanes), frame 10 goes to lane 1.
        const auto lane = static_cast<std::size_t>(position - 1) % lanes;
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = DecodeFloat(&data[(f * channels + c) * width], coding);
            ExpectedFloat& e = out[c];
            // A NaN or an infinity is only counted: it touches neither the extremes nor any sum.
            if (std::isnan(v) || std::isinf(v)) {
                ++e.NonFinite;
                continue;
            }
            ++e.Finite;
            if (v > e.MaxValue) {
                e.MaxValue = v;
                e.MaxFrame = position;
            }
            if (v < e.MinValue) {
                e.MinValue = v;
                e.MinFrame = position;
            }
            // Below 2^480 each square stays under 2^960. A lane takes at most 4096 samples a
            // block, so its sum of squares stays under 2^972, far from overflow. Samples at or
            // above the limit go to the exact terms with their exact square instead.
            if (std::fabs(v) >= std::ldexp(1.0, 480)) {
                e.SumTerms.push_back(v);
                e.Squared.push_back(v);
            } else {
                e.Lanes[lane] += v;
                const volatile double square = v * v; // rounded on its own, never fused into the addition
                e.LaneSquares[lane] += square;
            }
        }
        // A block closes after each frame whose absolute position is a multiple of 4096. Each
        // channel's lanes are then folded pairwise into one term and cleared. A piece starting at
        // 4094 closes a block after its third frame.
        if (position % 4096 == 0) {
            for (ExpectedFloat& e : out) {
                e.SumTerms.push_back(Pairwise(e.Lanes, lanes));
                e.SquareTerms.push_back(Pairwise(e.LaneSquares, lanes));
                std::fill(std::begin(e.Lanes), std::end(e.Lanes), 0.0);
                std::fill(std::begin(e.LaneSquares), std::end(e.LaneSquares), 0.0);
            }
        }
    }
    return out;
}

// Comparison by bit pattern: +0.0 and -0.0 differ, and identical NaNs match.
std::uint64_t Bits(double value) {
    return std::bit_cast<std::uint64_t>(value);
}

// Checks extremes, positions and counts, then every lane bit for bit. It then rebuilds the exact
// totals from the recorded terms and compares them with the kernel's ExactSums.
void ExpectSameFloat(const std::vector<ExpectedFloat>& expected, const std::vector<FloatChannelStats>& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        const ExpectedFloat& e = expected[c];
        const FloatChannelStats& g = got[c];
        EXPECT_EQ(Bits(g.MinValue), Bits(e.MinValue)) << g.MinValue << " " << e.MinValue;
        EXPECT_EQ(g.MinFrame, e.MinFrame);
        EXPECT_EQ(Bits(g.MaxValue), Bits(e.MaxValue)) << g.MaxValue << " " << e.MaxValue;
        EXPECT_EQ(g.MaxFrame, e.MaxFrame);
        EXPECT_EQ(g.Finite, e.Finite);
        EXPECT_EQ(g.NonFinite, e.NonFinite);
        for (std::size_t l = 0; l < kMaxFloatLanes; ++l) {
            EXPECT_EQ(Bits(g.LaneSums[l]), Bits(e.Lanes[l])) << "lane " << l;
            EXPECT_EQ(Bits(g.LaneSquares[l]), Bits(e.LaneSquares[l])) << "lane " << l;
        }
        // Exact sums do not depend on the order of their terms: the last term first here.
        ExactSum sum;
        ExactSum squares;
        std::for_each(e.SumTerms.rbegin(), e.SumTerms.rend(), [&](double t) { sum.Add(t); });
        std::for_each(e.SquareTerms.rbegin(), e.SquareTerms.rend(), [&](double t) { squares.Add(t); });
        std::for_each(e.Squared.rbegin(), e.Squared.rend(), [&](double t) { squares.AddSquare(t); });
        // The exact states are compared; Total() is printed only to show a mismatch.
        EXPECT_TRUE(g.Sum == sum) << g.Sum.Total() << " " << sum.Total();
        EXPECT_TRUE(g.SumSquares == squares) << g.SumSquares.Total() << " " << squares.Total();
    }
}

// A float shape gives the value of channel c in frame f of n frames (stored as float for 32-bit data).
struct FloatShape {
    const char* name;
    // Takes no coding: values are made as doubles, and MakeFloats narrows them to float for 32-bit
    // data.
    std::function<double(std::size_t c, std::size_t f, std::size_t n, std::mt19937_64&)> value;
};

// A uniform real in [low, high).
double Level(std::mt19937_64& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

// Draws a uniform index into values, which must not be empty.
double Pick(std::mt19937_64& random, const std::vector<double>& values) {
    return values[static_cast<std::size_t>(Uniform(random, 0, static_cast<std::int64_t>(values.size()) - 1))];
}

const std::vector<FloatShape>& FloatShapes() {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The smallest subnormal double, 2^-1074; like the NaN and the infinity, it is captured by
    // copy in the [=] lambdas.
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    static const std::vector<FloatShape> shapes = {
        {"noise", [](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) { return Level(r, -1, 1); }},
        // Converted 16-bit samples: full scale early, as in recorded sound.
        {"quantised_noise_at_full_scale",
         [](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             // Multiples of 1/32768 in [-1, 1); -1 itself comes from -32768.
             return static_cast<double>(Uniform(r, -32768, 32767)) / 32768.0;
         }},
        {"few_values_many_ties",
         [](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             return Pick(r, {-1.0, 1.0, 0.5, -0.5, 0.0});
         }},
        // Every block beats the running extremes.
        {"rising_ramp",
         [](std::size_t c, std::size_t f, std::size_t n, std::mt19937_64&) {
             // f*16 + c stays below n*16 + 1 for the nine channels at most, so the values run
             // strictly upward inside [-1, 1), and channels interleave without ties.
             return -1.0 + 2.0 * static_cast<double>(f * 16 + c) / static_cast<double>(n * 16 + 1);
         }},
        {"falling_ramp",
         [](std::size_t c, std::size_t f, std::size_t n, std::mt19937_64&) {
             return 1.0 - 2.0 * static_cast<double>(f * 16 + c) / static_cast<double>(n * 16 + 1);
         }},
        // Extremes may not be zero of either sign; sums of signed zeros stay +0.
        {"signed_zeros_and_subnormals",
         [=](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             // As float32, kTiny, 3*kTiny and ±1e-310 become zeros, while ±1e-40 stays a float
             // subnormal. As float64 all of them are subnormal or zero.
             return Pick(r, {0.0, -0.0, kTiny, -kTiny, 3 * kTiny, 1e-310, -1e-310, 1e-40, -1e-40});
         }},
        // Blocks with a NaN or an infinity go to the plain loop.
        {"non_finite_now_and_then",
         [=](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             // About one sample in 301 is non-finite.
             return Uniform(r, 0, 300) == 0 ? Pick(r, {kNaN, kInf, -kInf}) : Level(r, -1, 1);
         }},
        // Samples of 2^480 and more go exactly into the totals (floats: infinities).
        {"beyond_the_lane_limit",
         [](std::size_t, std::size_t, std::size_t, std::mt19937_64& r) {
             const double limit = std::ldexp(1.0, 480);
             // About one sample in 51 is huge. The limit itself goes to the exact terms, while the
             // double just below it still goes into a lane, which tests the >= edge.
             return Uniform(r, 0, 50) == 0 ? Pick(r, {limit, -limit, std::nextafter(limit, 0.0), 1e300,
                                                      -1e300, std::numeric_limits<double>::max()})
                                           : Level(r, -1, 1);
         }},
        // Sums that round at every step.
        {"huge_and_tiny", [](std::size_t, std::size_t f, std::size_t,
                             std::mt19937_64& r) { return Level(r, -1, 1) * (f % 2 == 0 ? 1e30 : 1e-30); }},
        {"extremes_in_the_last_frame",
         [](std::size_t c, std::size_t f, std::size_t n, std::mt19937_64& r) {
             // Quiet noise of at most ±0.001 leaves the last frame's ±1 as the only extremes.
             return f + 1 == n ? (c % 2 == 0 ? -1.0 : 1.0) : Level(r, -1e-3, 1e-3);
         }},
        {"extremes_first_and_last",
         [](std::size_t c, std::size_t f, std::size_t n, std::mt19937_64& r) {
             // The ±1 of frame 0 is repeated in the last frame only when c + f keeps its parity,
             // and then the earlier position must stand.
             return f == 0 || f + 1 == n ? ((c + f) % 2 == 0 ? -1.0 : 1.0) : Level(r, -0.1, 0.1);
         }},
        {"silence", [](std::size_t, std::size_t, std::size_t, std::mt19937_64&) { return 0.0; }},
    };
    return shapes;
}

const SampleCoding kFloatCodings[] = {SampleCoding::Float32, SampleCoding::Float64};

// Around the vectors (1 to 8 frames) and the blocks (4096 frames).
const std::vector<std::size_t> kFloatFrameCounts = {0,  1,  2,  3,  7,    8,    9,    15,
                                                    16, 17, 64, 65, 4095, 4096, 4097, 8193};

// Float32 data is written as the 4 bytes of the float's bit pattern, through Put's Signed32 width.
// Float64 data is written as 8 little-endian bytes through test::PutLE.
std::vector<std::uint8_t> MakeFloats(const FloatShape& shape, SampleCoding coding, std::size_t channels,
                                     std::size_t frames, std::mt19937_64& random) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = shape.value(c, f, frames, random);
            if (coding == SampleCoding::Float32) {
                // The uint32 pattern widens to a non-negative int64, so Put's byte shifts give
                // back exactly those 4 bytes.
                Put(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(v)), SampleCoding::Signed32);
            } else {
                test::PutLE(bytes, std::bit_cast<std::uint64_t>(v), 8);
            }
        }
    }
    return bytes;
}

std::string FloatCase(const FloatShape& shape, SampleCoding coding, std::size_t channels,
                      std::size_t frames) {
    return std::string(shape.name) + (coding == SampleCoding::Float32 ? ", float32, " : ", float64, ") +
           std::to_string(channels) + " channels, " + std::to_string(frames) + " frames";
}

// The same sweep as the integer kernels: every shape, both widths, 1 to 9 channels and every count
// in kFloatFrameCounts, from an address one byte into the buffer.
TEST(FloatKernels, OneCallMatchesThePlainLoop) {
    std::mt19937_64 random(31337);
    for (const FloatShape& shape : FloatShapes()) {
        for (const SampleCoding coding : kFloatCodings) {
            for (std::size_t channels = 1; channels <= kMostChannels; ++channels) {
                for (const std::size_t frames : kFloatFrameCounts) {
                    SCOPED_TRACE(FloatCase(shape, coding, channels, frames));
                    const std::vector<std::uint8_t> bytes =
                        MakeFloats(shape, coding, channels, frames, random);
                    const std::vector<ExpectedFloat> expected = PlainFloatLoop(bytes, channels, coding, 1);
                    std::vector<std::uint8_t> shifted(bytes.size() + 1);
                    std::copy(bytes.begin(), bytes.end(), shifted.begin() + 1);
                    for (const SampleKernel kernel : SupportedKernels()) {
                        SCOPED_TRACE(KernelName(kernel));
                        std::vector<FloatChannelStats> stats(channels);
                        // Frames are numbered from 1 here too, so lanes and block closes line up
                        // with PlainFloatLoop.
                        CountFloatFramesWith(kernel, shifted.data() + 1, frames, channels, coding, 1,
                                             stats.data());
                        ASSERT_NO_FATAL_FAILURE(ExpectSameFloat(expected, stats));
                        if (HasFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

// Pieces that start anywhere: off a lane boundary, just before a block boundary, far into a long file.
TEST(FloatKernels, PiecesContinueEachOther) {
    std::mt19937_64 random(4711);
    // Frame 4094 is two frames before a block close. With one channel (16 lanes), 5000000004
    // starts in lane 3, off a lane boundary, while 5000000001 and 1 start in lane 0.
    const std::int64_t firstFrames[] = {1, 4094, 5000000004, 5000000001};
    for (const FloatShape& shape : FloatShapes()) {
        for (const SampleCoding coding : kFloatCodings) {
            for (std::size_t channels = 1; channels <= kMostChannels; ++channels) {
                for (const std::int64_t firstFrame : firstFrames) {
                    // Up to 9000 frames, so a piece may close two blocks of 4096.
                    const auto frames = static_cast<std::size_t>(Uniform(random, 0, 9000));
                    SCOPED_TRACE(FloatCase(shape, coding, channels, frames) + ", from frame " +
                                 std::to_string(firstFrame));
                    const std::vector<std::uint8_t> bytes =
                        MakeFloats(shape, coding, channels, frames, random);
                    const std::vector<ExpectedFloat> expected =
                        PlainFloatLoop(bytes, channels, coding, firstFrame);
                    std::vector<std::size_t> cuts{0, frames};
                    for (int i = 0; i < 3; ++i) {
                        cuts.push_back(
                            static_cast<std::size_t>(Uniform(random, 0, static_cast<std::int64_t>(frames))));
                    }
                    std::sort(cuts.begin(), cuts.end());
                    const std::size_t frameBytes = channels * BytesPerSample(coding);
                    for (const SampleKernel kernel : SupportedKernels()) {
                        SCOPED_TRACE(KernelName(kernel));
                        std::vector<FloatChannelStats> stats(channels);
                        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                            // The pieces share the stats, each with its own absolute first frame,
                            // so lane choice and block closes must follow from that frame alone.
                            CountFloatFramesWith(
                                kernel, bytes.data() + cuts[i] * frameBytes, cuts[i + 1] - cuts[i], channels,
                                coding, firstFrame + static_cast<std::int64_t>(cuts[i]), stats.data());
                        }
                        ASSERT_NO_FATAL_FAILURE(ExpectSameFloat(expected, stats));
                        if (HasFailure()) {
                            return;
                        }
                    }
                }
            }
        }
    }
}

TEST(CountFloatFrames, UsesASupportedKernelWithTheSameFigures) {
    std::mt19937_64 random(9);
    for (const SampleCoding coding : kFloatCodings) {
        // 1, 2 and 6 channels: 16, 8 and 2 lanes.
        for (const std::size_t channels : {std::size_t{1}, std::size_t{2}, std::size_t{6}}) {
            const std::vector<std::uint8_t> bytes =
                MakeFloats(FloatShapes()[0], coding, channels, 50000, random);
            std::vector<FloatChannelStats> stats(channels);
            // The dispatching entry point chooses the kernel and must agree with the float
            // yardstick.
            CountFloatFrames(bytes.data(), 50000, channels, coding, 1, stats.data());
            ExpectSameFloat(PlainFloatLoop(bytes, channels, coding, 1), stats);
        }
    }
}

// ---- the exact sum ----

TEST(ExactSum, TotalsWithoutRounding) {
    const double kTiny = std::numeric_limits<double>::denorm_min();
    const double kHuge = std::numeric_limits<double>::max();
    struct Row {
        const char* name;
        std::vector<double> values;  // added as they are
        std::vector<double> squared; // added as their squares
        // The exact expected total, written so that a long double holds it without rounding.
        long double total;
    } rows[] = {
        {"nothing", {}, {}, 0.0L},
        // In floating point, 1 would be lost in 1e308.
        {"small_beside_huge_cancelled", {1e308, 1.0, -1e308}, {}, 1.0L},
        {"smallest_doubles", {kTiny, kTiny, kTiny}, {}, 3 * static_cast<long double>(kTiny)},
        {"negative", {-1.5, 0.25}, {}, -1.25L},
        {"through_zero_and_back", {1e300, -1e-300, -1e300, 1e-300, -2.0}, {}, -2.0L},
        // A carry out of the word that holds 2^13 .. 2^76 (bits 1087 .. 1150).
        {"carry_into_the_next_word", {std::ldexp(1.0, 76), std::ldexp(1.0, 76)}, {}, std::ldexp(1.0L, 77)},
        {"largest_doubles", {kHuge, kHuge, -kHuge}, {}, static_cast<long double>(kHuge)},
        // (2^500 + 2^480)^2 = 2^1000 + 2^981 + 2^960, beyond any double and exact in a long double.
        {"squares_beyond_doubles",
         {},
         {std::ldexp(1.0, 500) + std::ldexp(1.0, 480)},
         std::ldexp(1.0L, 1000) + std::ldexp(1.0L, 981) + std::ldexp(1.0L, 960)},
        {"square_of_the_largest_double",
         {},
         {kHuge},
         static_cast<long double>(kHuge) * static_cast<long double>(kHuge)},
        {"squares_and_values", {-0.5}, {3.0, -4.0}, 24.5L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Values are added first and squares after. Total() must equal the listed value exactly,
        // so no rounding may occur on the way.
        ExactSum sum;
        for (const double v : row.values) {
            sum.Add(v);
        }
        for (const double v : row.squared) {
            sum.AddSquare(v);
        }
        EXPECT_EQ(sum.Total(), row.total);
    }
}

// 2000 values of every sign and scale, from about 2^-1074 (subnormal or zero) to near 2^1000.
// Their squares reach 2^2000, beyond any double, and must still be kept exactly.
TEST(ExactSum, OrderNeverChangesTheTotal) {
    std::mt19937_64 random(2718);
    std::vector<double> values;
    for (int i = 0; i < 2000; ++i) {
        // Every scale, both signs, subnormals included.
        values.push_back(std::ldexp(Level(random, -1, 1), static_cast<int>(Uniform(random, -1074, 1000))));
    }
    ExactSum forward;
    for (const double v : values) {
        forward.Add(v);
        forward.AddSquare(v);
    }
    // Both the order of the values and the order of Add and AddSquare per value are changed. The
    // test expects the two states to compare equal.
    std::shuffle(values.begin(), values.end(), random);
    ExactSum shuffled;
    for (const double v : values) {
        shuffled.AddSquare(v);
        shuffled.Add(v);
    }
    EXPECT_TRUE(forward == shuffled);
    // Taking every value away again leaves the squares alone.
    for (const double v : values) {
        // Each value added again with its sign turned cancels the plain sum exactly. An ExactSum
        // built from the squares alone is then expected to equal it, so a cancelled sum must leave
        // nothing behind in the state.
        shuffled.Add(-v);
    }
    ExactSum squares;
    for (const double v : values) {
        squares.AddSquare(v);
    }
    EXPECT_TRUE(shuffled == squares);
}

} // namespace
} // namespace pelarion
