// The counts a graph pass works with (fixed before the first sample, within the memory limit whatever the
// file's size) and how columns and slices split a range of frames.
#include "graph_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelarion {
namespace {

TEST(PlanGraph, FixesTheCountsWithinTheMemoryLimit) {
    GraphOptions longWindow;
    longWindow.FftSize = 65536;
    GraphOptions tinyWindow;
    tinyWindow.FftSize = 3;
    GraphOptions hugeWindow;
    hugeWindow.FftSize = std::size_t{1} << 20;
    GraphOptions manyColumns;
    manyColumns.Columns = 1000000000;
    manyColumns.MostSlices = 1000000000;
    GraphOptions fewColumns;
    fewColumns.Columns = 100;
    fewColumns.MostSlices = 10;
    constexpr std::int64_t kTwoTo40 = std::int64_t{1} << 40;
    struct Row {
        const char* name;
        std::size_t channels;
        std::int64_t frames;
        GraphOptions options;
        // Expected counts; 0 where the row only checks the memory limit.
        std::size_t graphed, columns, slices, fft;
    } rows[] = {
        // 250 MiB of 16-bit stereo.
        {"long_stereo", 2, 65536000, {}, 2, 4096, 1024, 2048},
        // The same counts for a file 16000 times as long: memory does not grow with the file.
        {"huge_stereo", 2, kTwoTo40, {}, 2, 4096, 1024, 2048},
        // Fewer frames than columns: a column per frame; slices a quarter window apart.
        {"short", 1, 1000, {}, 1, 1000, 2, 2048},
        {"one_frame", 2, 1, {}, 2, 1, 1, 2048},
        {"no_frames", 2, 0, {}, 0, 0, 0, 2048},
        {"asked_counts", 2, kTwoTo40, fewColumns, 2, 100, 10, 2048},
        // Requests beyond the limits are held to them.
        {"many_columns", 1, kTwoTo40, manyColumns, 1, std::size_t{1} << 16, 0, 2048},
        {"tiny_window", 1, kTwoTo40, tinyWindow, 1, 4096, 1024, 16},
        {"huge_window", 2, kTwoTo40, hugeWindow, 2, 4096, 0, 65536},
        // Long windows of 8 channels: fewer slices, so that they fit.
        {"long_window_8ch", 8, kTwoTo40, longWindow, 8, 4096, 0, 65536},
        // Thousands of channels: the first 256 graphed, fewer slices.
        {"many_channels", 32767, kTwoTo40, {}, 256, 4096, 0, 2048},
        {"many_channels_long_window", 1000, kTwoTo40, longWindow, 32, 4096, 0, 65536},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GraphPlan plan = PlanGraph(row.channels, row.frames, row.options);
        EXPECT_EQ(plan.Channels, row.graphed);
        EXPECT_EQ(plan.Columns, row.columns);
        EXPECT_EQ(plan.FftSize, row.fft);
        EXPECT_EQ(plan.Bins, row.fft / 2 + 1);
        if (row.slices != 0 || row.frames == 0) {
            EXPECT_EQ(plan.Slices, row.slices);
        } else {
            EXPECT_GE(plan.Slices, 8U);
        }
        EXPECT_LE(plan.Bytes, kGraphMemoryLimit);
        // What the plan counts holds at least the graph data it stands for.
        const std::uint64_t data =
            plan.Channels * (plan.Columns * sizeof(EnvelopeColumn) + plan.Slices * plan.Bins * sizeof(float));
        EXPECT_GE(plan.Bytes, data);
    }
}

// Column c starts at floor(c * frames / columns); every frame lies in exactly one column.
TEST(GraphData, SplitsTheRangeEvenlyIntoColumnsAndSlices) {
    struct Row {
        const char* name;
        std::int64_t begin, frames;
        std::size_t parts;
    } rows[] = {
        {"uneven", 0, 10, 3},
        {"one_more_than_parts", 0, 4097, 4096},
        {"as_many_as_parts", 0, 4096, 4096},
        {"range_inside_a_file", 1000, 2000, 7},
        // frames * parts passes 64 bits: the split must not overflow.
        {"beyond_64_bit_products", 5, std::int64_t{1} << 62, 65536},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphData data;
        data.BeginFrame = row.begin;
        data.EndFrame = row.begin + row.frames;
        data.Columns = row.parts;
        data.Slices = row.parts;
        data.FftSize = 64;
        EXPECT_EQ(data.ColumnBegin(0), row.begin);
        EXPECT_EQ(data.ColumnBegin(row.parts), data.EndFrame);
        // The frames around every column edge (all of them for the small rows).
        std::vector<std::int64_t> frames;
        const std::size_t step = row.parts > 100 ? row.parts / 97 : 1;
        for (std::size_t c = 0; c < row.parts; c += step) {
            const std::int64_t start = data.ColumnBegin(c);
            EXPECT_LT(start, data.ColumnBegin(c + 1)) << "column " << c << " is empty";
            frames.insert(frames.end(), {start, data.ColumnBegin(c + 1) - 1});
        }
        for (const std::int64_t f : frames) {
            const std::size_t c = data.ColumnOf(f);
            EXPECT_LE(data.ColumnBegin(c), f) << "frame " << f;
            EXPECT_LT(f, data.ColumnBegin(c + 1)) << "frame " << f;
            const std::size_t s = data.SliceOf(f);
            EXPECT_LE(data.SliceBegin(s), f);
            EXPECT_LT(f, data.SliceBegin(s + 1));
        }
        for (std::size_t s = 0; s < row.parts; s += step) {
            SCOPED_TRACE(::testing::Message() << "slice " << s);
            // The middle of the frames a slice stands for.
            EXPECT_LE(data.SliceBegin(s), data.SliceCentre(s));
            EXPECT_LT(data.SliceCentre(s), data.SliceBegin(s + 1));
            // Its window: centred there where it fits into the range, else moved inside it (or from the
            // range's start where the range is shorter than a window).
            const std::int64_t window = data.SliceWindowBegin(s);
            const std::int64_t centred = data.SliceCentre(s) - 32;
            if (centred >= data.BeginFrame && centred + 64 <= data.EndFrame) {
                EXPECT_EQ(window, centred);
            } else if (row.frames >= 64) {
                EXPECT_EQ(window, centred < data.BeginFrame ? data.BeginFrame : data.EndFrame - 64);
            } else {
                EXPECT_EQ(window, data.BeginFrame);
            }
        }
    }
}

TEST(GraphData, GivesTimesAndFrequenciesFromTheSampleRate) {
    GraphData data;
    data.SampleRate = 48000;
    data.FftSize = 4096;
    EXPECT_DOUBLE_EQ(data.Seconds(96000.0), 2.0);
    EXPECT_DOUBLE_EQ(data.BinHz(1), 48000.0 / 4096);
    EXPECT_DOUBLE_EQ(data.BinHz(2048), 24000.0);
    // No sample rate in the header: frames count as seconds rather than dividing by zero.
    data.SampleRate = 0;
    EXPECT_DOUBLE_EQ(data.Seconds(5.0), 5.0);
}

} // namespace
} // namespace pelarion
