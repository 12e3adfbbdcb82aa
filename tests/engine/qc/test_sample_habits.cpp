// The exact sample figures: clipped samples and runs in every common coding, also where a run crosses the
// seam of two blocks or of two merged accumulators; the bits in use; floats that are integers; leading and
// trailing silence; the correlation of two channels.
#include "qc/sample_habits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pelarion {
namespace {

// Interleaved samples in the file's little-endian coding: container integers (8-bit: the byte) or floats.
std::vector<std::uint8_t> Encode(SampleCoding coding, const std::vector<double>& values) {
    const SampleCodingFacts& facts = FactsOf(coding);
    std::vector<std::uint8_t> bytes;
    for (const double v : values) {
        std::uint64_t bits = 0;
        if (coding == SampleCoding::Float32) {
            bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
        } else if (coding == SampleCoding::Float64) {
            bits = std::bit_cast<std::uint64_t>(v);
        } else {
            bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        }
        for (std::size_t b = 0; b < facts.Bytes; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
    }
    return bytes;
}

FileQuality Measure(SampleCoding coding, std::size_t channels, const std::vector<double>& values,
                    double rate = 1000.0, int validBits = 0, std::size_t keepRuns = 8) {
    SampleHabits habits(coding, channels, validBits, -60.0, keepRuns);
    const std::vector<std::uint8_t> bytes = Encode(coding, values);
    habits.Add(bytes.data(), values.size() / channels);
    FileQuality quality;
    habits.Fill(quality, rate);
    return quality;
}

struct ClipCase {
    const char* name;
    SampleCoding coding;
    double low; // the coding's extremes, as Encode takes them
    double high;
    double quiet; // a sample that is not clipped
};

const ClipCase kClipCases[] = {
    {"unsigned 8", SampleCoding::Unsigned8, 0, 255, 200},
    {"16-bit", SampleCoding::Signed16, -32768, 32767, 1000},
    {"24-bit", SampleCoding::Signed24, -8388608, 8388607, -5},
    {"32-bit", SampleCoding::Signed32, -2147483648.0, 2147483647.0, 7},
    // Floats clip at a magnitude of 1.0 or more.
    {"float", SampleCoding::Float32, -1.0, 1.5, 0.25},
    {"double", SampleCoding::Float64, -3.0, 1.0, -0.999},
};

// Runs of 3 at the start, 2 (too short) and 4 inside, 3 at the end: 12 clipped samples, 3 runs.
std::vector<double> Clipping(const ClipCase& c) {
    const double q = c.quiet;
    return {c.high, c.low,  c.high, q,      c.low, c.low, q,      q,
            c.high, c.high, c.low,  c.high, q,     c.low, c.high, c.low};
}

TEST(SampleHabits, CountsClippedSamplesAndRunsInEveryCoding) {
    for (const ClipCase& row : kClipCases) {
        SCOPED_TRACE(row.name);
        const FileQuality q = Measure(row.coding, 1, Clipping(row));
        ASSERT_EQ(q.Channels.size(), 1U);
        EXPECT_EQ(q.Channels[0].ClippedSamples, 12);
        EXPECT_EQ(q.Channels[0].ClippedRuns, 3);
        EXPECT_EQ(q.Channels[0].FirstClippedRunSeconds, 0.0);
        ASSERT_EQ(q.Runs.size(), 1U);
        ASSERT_EQ(q.Runs[0].size(), 3U);
        EXPECT_EQ(q.Runs[0][1].Start, 8);
        EXPECT_EQ(q.Runs[0][1].Frames, 4);
        EXPECT_EQ(q.Runs[0][2].Start, 13);
        EXPECT_EQ(q.Runs[0][2].Frames, 3);
    }
}

// Every split into two blocks, and into two accumulators merged, gives the figures of the whole.
TEST(SampleHabits, BlocksAndMergesAtEverySeamGiveTheWhole) {
    for (const ClipCase& row : kClipCases) {
        SCOPED_TRACE(row.name);
        // Two channels: the clipping pattern, and its reverse with silence at either end.
        std::vector<double> one = Clipping(row);
        one.insert(one.begin(), 3, row.high);
        std::vector<double> values;
        for (std::size_t i = 0; i < one.size(); ++i) {
            values.push_back(one[i]);
            values.push_back(i < 2 || i + 3 > one.size() ? 0.0 : one[one.size() - 1 - i]);
        }
        const std::size_t frames = one.size();
        const FileQuality whole = Measure(row.coding, 2, values, 100.0, 0, 2);
        const std::vector<std::uint8_t> bytes = Encode(row.coding, values);
        const std::size_t frameBytes = bytes.size() / frames;
        for (std::size_t split = 0; split <= frames; ++split) {
            SCOPED_TRACE(split);
            SampleHabits blocks(row.coding, 2, 0, -60.0, 2);
            SampleHabits later(row.coding, 2, 0, -60.0, 2);
            SampleHabits merged(row.coding, 2, 0, -60.0, 2);
            blocks.Add(bytes.data(), split);
            blocks.Add(bytes.data() + split * frameBytes, frames - split);
            merged.Add(bytes.data(), split);
            later.Add(bytes.data() + split * frameBytes, frames - split);
            merged.Merge(later);
            for (const SampleHabits* habits : {&blocks, &merged}) {
                FileQuality q;
                habits->Fill(q, 100.0);
                for (std::size_t c = 0; c < 2; ++c) {
                    EXPECT_EQ(q.Channels[c].ClippedSamples, whole.Channels[c].ClippedSamples);
                    EXPECT_EQ(q.Channels[c].ClippedRuns, whole.Channels[c].ClippedRuns);
                    EXPECT_EQ(q.Channels[c].FirstClippedRunSeconds, whole.Channels[c].FirstClippedRunSeconds);
                    EXPECT_EQ(q.Channels[c].EffectiveBits, whole.Channels[c].EffectiveBits);
                    EXPECT_EQ(q.Channels[c].LeadingSilenceSeconds, whole.Channels[c].LeadingSilenceSeconds);
                    EXPECT_EQ(q.Channels[c].TrailingSilenceSeconds, whole.Channels[c].TrailingSilenceSeconds);
                    ASSERT_EQ(q.Runs[c].size(), whole.Runs[c].size());
                    for (std::size_t r = 0; r < q.Runs[c].size(); ++r) {
                        EXPECT_EQ(q.Runs[c][r].Start, whole.Runs[c][r].Start);
                        EXPECT_EQ(q.Runs[c][r].Frames, whole.Runs[c][r].Frames);
                    }
                }
                EXPECT_DOUBLE_EQ(q.Correlation, whole.Correlation);
            }
        }
        // The first channel: the run of 3 more joins the one at the start (6), then runs at 11 and 16.
        EXPECT_EQ(whole.Channels[0].ClippedRuns, 3);
        EXPECT_EQ(whole.Runs[0][0].Frames, 6);
        EXPECT_EQ(whole.Runs[0][1].Start, 11);
        // Two kept of three: the last is counted but not kept.
        EXPECT_EQ(whole.Runs[0].size(), 2U);
    }
}

TEST(SampleHabits, ClippedAtTheValidBitsExtremes) {
    // 20 valid bits in 24: the highest value is 0x7ffff0; 0x7fffff cannot occur but counts too.
    const FileQuality q =
        Measure(SampleCoding::Signed24, 1, {0x7ffff0, 0x7ffff0, 0x7ffff0, 0x7fffe0, -0x800000}, 1000.0, 20);
    EXPECT_EQ(q.Channels[0].ClippedSamples, 4);
    EXPECT_EQ(q.Channels[0].ClippedRuns, 1);
    // A whole file of clipped samples is one run.
    const FileQuality all = Measure(SampleCoding::Signed16, 1, std::vector<double>(10, 32767.0));
    EXPECT_EQ(all.Channels[0].ClippedRuns, 1);
    EXPECT_EQ(all.Runs[0][0].Frames, 10);
    // Too short for a run: no time of a first run.
    const FileQuality none = Measure(SampleCoding::Signed16, 1, {32767, 32767, 0});
    EXPECT_EQ(none.Channels[0].ClippedRuns, 0);
    EXPECT_TRUE(std::isnan(none.Channels[0].FirstClippedRunSeconds));
}

// More than two channels take their own path: each channel's figures from its own samples.
TEST(SampleHabits, ThreeChannelsKeepTheirOwnFigures) {
    for (const SampleCoding coding :
         {SampleCoding::Signed16, SampleCoding::Signed24, SampleCoding::Float32}) {
        SCOPED_TRACE(static_cast<int>(coding));
        const double top = coding == SampleCoding::Float32    ? 1.0
                           : coding == SampleCoding::Signed16 ? 32767
                                                              : 8388607;
        const double some = coding == SampleCoding::Float32 ? 0.25 : std::round(top / 4); // -12 dBFS
        std::vector<double> values;
        for (int i = 0; i < 10; ++i) {
            values.push_back(i < 4 ? 0.0 : some);  // silent for 4 frames
            values.push_back(some);                // never silent, never clipped
            values.push_back(i >= 6 ? top : some); // a run of 4 at the end
        }
        const FileQuality q = Measure(coding, 3, values, 10.0);
        ASSERT_EQ(q.Channels.size(), 3U);
        EXPECT_DOUBLE_EQ(q.Channels[0].LeadingSilenceSeconds, 0.4);
        EXPECT_EQ(q.Channels[1].LeadingSilenceSeconds, 0.0);
        EXPECT_EQ(q.Channels[0].ClippedSamples + q.Channels[1].ClippedSamples, 0);
        EXPECT_EQ(q.Channels[2].ClippedSamples, 4);
        EXPECT_EQ(q.Channels[2].ClippedRuns, 1);
        EXPECT_DOUBLE_EQ(q.Channels[2].FirstClippedRunSeconds, 0.6);
        EXPECT_TRUE(std::isnan(q.Correlation));
    }
}

// The first run's time comes whether or not the runs themselves are asked for.
TEST(SampleHabits, TimeOfTheFirstRun) {
    std::vector<double> values(2000, 0.0);
    values[1500] = values[1501] = values[1502] = -32768;
    values[1800] = values[1801] = values[1802] = 32767;
    for (const std::size_t keepRuns : {std::size_t{0}, std::size_t{1}, std::size_t{8}}) {
        SCOPED_TRACE(keepRuns);
        const FileQuality q = Measure(SampleCoding::Signed16, 1, values, 1000.0, 0, keepRuns);
        EXPECT_DOUBLE_EQ(q.Channels[0].FirstClippedRunSeconds, 1.5);
        EXPECT_EQ(q.Channels[0].ClippedRuns, 2);
        EXPECT_EQ(q.Runs.size(), keepRuns > 0 ? 1U : 0U);
    }
}

struct BitsCase {
    const char* name;
    SampleCoding coding;
    std::vector<double> values;
    int effective;
    int stored;
    int integer;
};

TEST(SampleHabits, BitsInUse) {
    const BitsCase cases[] = {
        {"16-bit, all bits", SampleCoding::Signed16, {1, -2, 300}, 16, 16, 0},
        {"16-bit, low bit never set", SampleCoding::Signed16, {2, -4, 300}, 15, 16, 0},
        // A quiet signal still uses the lowest bit: bits count resolution, not level.
        {"16-bit, quiet", SampleCoding::Signed16, {1, -1}, 16, 16, 0},
        {"16 of 24", SampleCoding::Signed24, {256, -512, 0x7fff00}, 16, 24, 0},
        {"12 of 32", SampleCoding::Signed32, {1 << 20, -(1 << 21)}, 12, 32, 0},
        {"8-bit", SampleCoding::Unsigned8, {129, 0, 255}, 8, 8, 0},
        {"8-bit, even bytes", SampleCoding::Unsigned8, {130, 0, 254}, 7, 8, 0},
        {"digital silence", SampleCoding::Signed16, {0, 0}, 0, 16, 0},
        {"float from 16-bit", SampleCoding::Float32, {1.0 / 32768, -0.5, 0.75}, 16, 32, 16},
        {"float from 24-bit", SampleCoding::Float32, {3.0 / 8388608, -1.0, 0.0}, 24, 32, 24},
        {"float of 32-bit integers", SampleCoding::Float64, {1.0 / 2147483648.0, 0.5}, 32, 64, 32},
        {"double, finer than 32 bits", SampleCoding::Float64, {1.0 / 4294967296.0}, 64, 64, 0},
        // 0.1 as a float is 13421773 / 2^27: an integer of 28 bits; as a double it needs 56.
        {"float 0.1", SampleCoding::Float32, {0.1, 0.5}, 28, 32, 28},
        {"double 0.1", SampleCoding::Float64, {0.1, 0.5}, 64, 64, 0},
        {"float, finer than 32 bits", SampleCoding::Float32, {0x1p-33, 0.5}, 32, 32, 0},
        {"float zeros", SampleCoding::Float32, {0.0, -0.0}, 1, 32, 1},
        // NaN and infinity are left out.
        {"float with NaN", SampleCoding::Float32, {NAN, INFINITY, 0.5}, 2, 32, 2},
    };
    for (const BitsCase& row : cases) {
        SCOPED_TRACE(row.name);
        const FileQuality q = Measure(row.coding, 1, row.values);
        EXPECT_EQ(q.Channels[0].EffectiveBits, row.effective);
        EXPECT_EQ(q.Channels[0].StoredBits, row.stored);
        EXPECT_EQ(q.Channels[0].IntegerBits, row.integer);
    }
}

TEST(SampleHabits, LeadingAndTrailingSilence) {
    // -60 dBFS of 16-bit full scale is 32.77: 32 is silent, 33 is not.
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i) {
        const bool sound = i >= 250 && i < 900;
        values.push_back(sound ? 33 : 32);      // channel 1: 0.25 s in, 0.1 s out
        values.push_back(i == 500 ? -33 : -32); // channel 2: a single sample
    }
    const FileQuality q = Measure(SampleCoding::Signed16, 2, values, 1000.0);
    EXPECT_DOUBLE_EQ(q.Channels[0].LeadingSilenceSeconds, 0.25);
    EXPECT_DOUBLE_EQ(q.Channels[0].TrailingSilenceSeconds, 0.1);
    EXPECT_DOUBLE_EQ(q.Channels[1].LeadingSilenceSeconds, 0.5);
    EXPECT_DOUBLE_EQ(q.Channels[1].TrailingSilenceSeconds, 0.499);

    // A silent channel is silent from start to end, from either side.
    const FileQuality silent = Measure(SampleCoding::Float32, 1, std::vector<double>(500, 0.0001), 1000.0);
    EXPECT_DOUBLE_EQ(silent.Channels[0].LeadingSilenceSeconds, 0.5);
    EXPECT_DOUBLE_EQ(silent.Channels[0].TrailingSilenceSeconds, 0.5);

    // Another threshold.
    SampleHabits habits(SampleCoding::Signed16, 1, 16, -20.0, 0);
    const std::vector<std::uint8_t> bytes = Encode(SampleCoding::Signed16, {3000, 3300, 3000});
    habits.Add(bytes.data(), 3);
    FileQuality q20;
    habits.Fill(q20, 1.0);
    EXPECT_EQ(q20.Channels[0].LeadingSilenceSeconds, 1.0);
    EXPECT_EQ(q20.Channels[0].TrailingSilenceSeconds, 1.0);
}

TEST(SampleHabits, Correlation) {
    struct Row {
        const char* name;
        SampleCoding coding;
        double scale;
        double (*right)(double left, int i);
        double expected; // NaN: none
    };
    const Row rows[] = {
        {"16-bit, the same", SampleCoding::Signed16, 30000, [](double l, int) { return l; }, 1.0},
        {"16-bit, inverted", SampleCoding::Signed16, 30000, [](double l, int) { return -l; }, -1.0},
        {"24-bit, the same with an offset", SampleCoding::Signed24, 8e6,
         [](double l, int) { return std::round(l / 2) - 1000; }, 1.0},
        {"32-bit, inverted", SampleCoding::Signed32, 2e9, [](double l, int) { return -l; }, -1.0},
        {"float, the same", SampleCoding::Float32, 0.5, [](double l, int) { return l; }, 1.0},
        {"16-bit, a quarter period later", SampleCoding::Signed16, 1,
         [](double, int i) { return std::round(30000 * std::cos(2 * M_PI * i / 100.0)); }, 0.0},
        {"16-bit, right constant", SampleCoding::Signed16, 30000, [](double, int) { return 7.0; }, NAN},
        {"float, right constant", SampleCoding::Float32, 0.5, [](double, int) { return 0.0; }, NAN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> values;
        for (int i = 0; i < 1000; ++i) {
            const double left = row.scale == 1
                                    ? std::round(30000 * std::sin(2 * M_PI * i / 100.0))
                                    : std::round(row.scale * std::sin(2 * M_PI * i / 100.0) * 1e4) / 1e4;
            const double l = row.coding == SampleCoding::Float32 ? left : std::round(left);
            values.push_back(l);
            values.push_back(row.right(l, i));
        }
        const FileQuality q = Measure(row.coding, 2, values);
        if (std::isnan(row.expected)) {
            EXPECT_TRUE(std::isnan(q.Correlation)) << q.Correlation;
        } else {
            EXPECT_NEAR(q.Correlation, row.expected, 1e-6);
        }
    }
    // One channel: none.
    EXPECT_TRUE(std::isnan(Measure(SampleCoding::Signed16, 1, {1, 2, 3}).Correlation));
}

} // namespace
} // namespace pelarion
