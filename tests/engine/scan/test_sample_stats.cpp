#include "recording_view.h"
#include "report/analysis_state.h"
#include "report/wav_header.h"
#include "scan/sample_counter.h"
#include "scan/sample_stats.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

constexpr std::int64_t kWhole = kFreeMemoryCap;
// Free memory that holds no file: the samples are mapped a window at a time, or read block by block.
constexpr std::int64_t kNoFreeMemory = 0;

// The ways the raw samples of a file are had: mapped whole (by two threads from 32 MiB on where its pages are
// in the page cache, else by one), mapped a window at a time beyond the free memory (windows of 1 MiB here),
// read whole, read block by block.
struct RawScan {
    const char* name;
    std::int64_t freeMemory;
    std::size_t readBelow;
    bool resident = true;
} const kRawScans[] = {
    {"mapped", kWhole, 0},
    {"mapped_not_cached", kWhole, 0, false},
    {"mapped_in_windows", kNoFreeMemory, 0},
    {"mapped_in_windows_not_cached", kNoFreeMemory, 0, false},
    {"read_whole", kWhole, SIZE_MAX},
    {"read_in_blocks", kNoFreeMemory, SIZE_MAX},
};

const std::string kHead = "Channel\tMin\t@ sec.\tMax\t@ sec.\tAvg\tRms\r\n";
const std::string kTail = "Calculation time = 0.00 sec.\r\n\r\n";

// Analyses files one after another with one state, as a run does, and returns each file's table.
struct Analyzer {
    std::string Table(const std::vector<std::uint8_t>& bytes, std::int64_t freeMemory = kWhole) {
        return Table(bytes, RawScan{"", freeMemory, 0});
    }
    std::string Table(const std::vector<std::uint8_t>& bytes, const RawScan& scan) {
        platform.Free = scan.freeMemory;
        platform.Resident = scan.resident;
        state.ReadBelow = scan.readBelow;
        state.SelectedFiles = {dir.Write("f" + std::to_string(files++) + ".wav", bytes)};
        state.ResultText.clear();
        AnalyzeHeader(state, view, 0);
        const std::size_t headerEnd = state.ResultText.size();
        AnalyzeSamples(state, view);
        EXPECT_FALSE(state.DataFile.IsOpen());
        return state.ResultText.substr(headerEnd);
    }
    // The same file through every scan must give the same table; the whole-file buffers are those of the
    // first, the mapped scan.
    std::string EveryScan(const std::vector<std::uint8_t>& bytes) {
        std::string tables[std::size(kRawScans)];
        for (std::size_t i = std::size(kRawScans); i-- > 0;) {
            tables[i] = Table(bytes, kRawScans[i]);
        }
        for (std::size_t i = 1; i < std::size(kRawScans); ++i) {
            EXPECT_EQ(tables[i], tables[0]) << kRawScans[i].name;
        }
        platform.Resident = true;
        state.ReadBelow = 0;
        return tables[0];
    }

    test::TempDir dir;
    int files = 0;
    test::FixedPlatform platform;
    AnalysisState state = [this] {
        AnalysisState s;
        s.System = &platform;
        return s;
    }();
    test::RecordingView view{state};
};

std::string Table(const std::vector<std::string>& channelLines) {
    std::string text = kHead;
    for (const auto& line : channelLines) {
        text += line + "\r\n";
    }
    return text + kTail;
}

WavBuilder Mono16(std::int32_t rate, const std::vector<std::int16_t>& values) {
    WavBuilder b;
    b.Channels = 1;
    b.SampleRate = rate;
    b.Samples16(values);
    return b;
}

TEST(AnalyzeSamples, WorkedExampleInEveryScan) {
    WavBuilder b;
    b.Channels = 1;
    b.BitsPerSample = 8;
    b.SampleRate = 1000;
    b.Samples8({128, 255, 0, 255}); // 0, 32512, -32768, 32512: the maximum again in frame 4 keeps frame 2
    Analyzer a;
    EXPECT_EQ(a.EveryScan(b.Bytes()), Table({"1\t-100.00%\t0.003\t99.22%\t0.002\t24.61%\t86.15%"}));
}

TEST(AnalyzeSamples, EightBitStereoAndSixteenBitExtremes) {
    Analyzer a;
    WavBuilder stereo8;
    stereo8.BitsPerSample = 8;
    stereo8.SampleRate = 1000;
    stereo8.Samples8({255, 128, 0, 128}); // channel 2 is silence: 0.00% everywhere
    EXPECT_EQ(a.EveryScan(stereo8.Bytes()), Table({"1\t-100.00%\t0.002\t99.22%\t0.001\t-0.39%\t99.61%",
                                                   "2\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%"}));
    WavBuilder stereo16;
    stereo16.SampleRate = 1000;
    stereo16.Samples16({-32768, 32767, 32767, -32768, 5, 5});
    EXPECT_EQ(a.EveryScan(stereo16.Bytes()), Table({"1\t-100.00%\t0.001\t100.00%\t0.002\t0.00%\t81.65%",
                                                    "2\t-100.00%\t0.002\t100.00%\t0.001\t0.00%\t81.65%"}));
}

TEST(AnalyzeSamples, NeverNegativeOrNeverPositiveChannelsKeepZeroAtZero) {
    WavBuilder b;
    b.SampleRate = 1000;
    b.Samples16({100, -100, 200, -200});
    Analyzer a;
    EXPECT_EQ(a.EveryScan(b.Bytes()), Table({"1\t0.00%\t0.000\t0.61%\t0.002\t0.46%\t0.48%",
                                             "2\t-0.61%\t0.002\t0.00%\t0.000\t-0.46%\t0.48%"}));
}

// Block boundaries: 1024-frame blocks, the last one taking the rest; every frame is read in both scans
// and positions count from 1.
TEST(AnalyzeSamples, EveryFrameCountsAcrossBlockBoundaries) {
    for (const int frames : {3, 1023, 1024, 1025, 2047, 2048, 2500, 5000}) {
        SCOPED_TRACE(frames);
        std::vector<std::int16_t> values(static_cast<std::size_t>(frames), 1);
        values[0] = -7; // minimum in the first frame, equalled later
        values.back() = -7;
        values[static_cast<std::size_t>(frames) / 2] = 9; // maximum, equalled in the last block
        if (frames > 2) {
            values[static_cast<std::size_t>(frames) - 2] = 9;
        }
        Analyzer a;
        const std::string table = a.EveryScan(Mono16(1000, values).Bytes());
        const auto maxAt = static_cast<double>(frames / 2 + 1) / 1000;
        char expected[64];
        std::snprintf(expected, sizeof expected, "1\t-0.02%%\t0.001\t0.03%%\t%.3f\t", maxAt);
        EXPECT_EQ(table.substr(kHead.size(), std::string(expected).size()), expected) << table;
    }
}

TEST(AnalyzeSamples, MaximumInTheSecondBlockKeepsItsFirstPosition) {
    std::vector<std::int16_t> values(2500, 0);
    values[1026] = 1000; // third frame of the second block
    values[2400] = 1000;
    Analyzer a;
    const std::string table = a.EveryScan(Mono16(1000, values).Bytes());
    const std::string expected = "1\t0.00%\t0.000\t3.05%\t1.027\t"; // frame 1027
    EXPECT_EQ(table.substr(kHead.size(), expected.size()), expected);
}

TEST(AnalyzeSamples, FreeMemoryDecidesTheScanEqualityMeaningWholeFile) {
    const auto bytes = Mono16(1000, std::vector<std::int16_t>(3000, 3)).Bytes();
    Analyzer a;
    a.Table(bytes, 6000); // exactly the sample bytes
    EXPECT_EQ(a.state.WholeSamples16.size(), 3000u);
    a.state.WholeSamples16.clear();
    a.Table(bytes, 5999);
    EXPECT_TRUE(a.state.WholeSamples16.empty());
}

TEST(AnalyzeSamples, WholeFileBufferIsKeptForTheNextFile) {
    Analyzer a;
    a.Table(Mono16(1000, {1, 2, 3}).Bytes());
    WavBuilder eight;
    eight.Channels = 1;
    eight.BitsPerSample = 8;
    eight.Samples8({1, 2});
    a.Table(eight.Bytes());
    EXPECT_EQ(a.state.WholeSamples16, (std::vector<std::int16_t>{1, 2, 3}));
    EXPECT_EQ(a.state.WholeSamples8, (std::vector<std::uint8_t>{1, 2}));
}

TEST(AnalyzeSamples, FilesWithoutSamplesShowZerosNeverStaleFigures) {
    const std::string zeros =
        Table({"1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%", "2\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%"});
    WavBuilder loud;
    loud.Samples16({-32768, 32767});
    WavBuilder noData;
    noData.HasDataChunk = false;
    noData.After = {0xFF, 0x7F, 0xFF, 0x7F}; // bytes that must not count
    WavBuilder emptyData;
    for (const std::vector<std::uint8_t>& bytes :
         {noData.Bytes(), emptyData.Bytes(), std::vector<std::uint8_t>{}}) {
        Analyzer a;
        a.Table(loud.Bytes());
        a.state.Channels = 2; // an empty file leaves the earlier format in place
        EXPECT_EQ(a.Table(bytes), zeros);
    }
}

TEST(AnalyzeSamples, TruncatedFileCountsTheFramesThatAreThere) {
    WavBuilder b;
    b.Channels = 1;
    b.SampleRate = 1000;
    b.Samples16({100, 300, 200});
    b.DataLen = 2000; // announces 1000 frames
    Analyzer a;
    EXPECT_EQ(a.EveryScan(b.Bytes()), Table({"1\t0.00%\t0.000\t0.92%\t0.002\t0.61%\t0.66%"}));
}

TEST(AnalyzeSamples, ChunksAfterTheSampleDataAreNotCounted) {
    WavBuilder b = Mono16(1000, {100, 300, 200});
    b.After = test::Chunk("LIST", std::vector<std::uint8_t>(40, 0x7F));
    Analyzer a;
    EXPECT_EQ(a.EveryScan(b.Bytes()), Table({"1\t0.00%\t0.000\t0.92%\t0.002\t0.61%\t0.66%"}));
}

TEST(AnalyzeSamples, LyingHeaderAllocatesNoMoreThanTheFileHolds) {
    for (const std::uint32_t claim : {0x7FFFF000u, 0xFFFFFFFFu}) {
        WavBuilder b = Mono16(1000, std::vector<std::int16_t>(2000, 5));
        b.DataLen = claim;
        Analyzer a;
        a.Table(b.Bytes());
        EXPECT_LE(a.state.WholeSamples16.capacity() * 2, 4000u) << claim;
    }
}

TEST(AnalyzeSamples, OneLinePerChannelAndNoneMissingForOddCounts) {
    WavBuilder three;
    three.Channels = 3;
    three.SampleRate = 1000;
    three.Samples16({1000, 0, -1000, 2000, 0, -2000});
    Analyzer a;
    EXPECT_EQ(a.EveryScan(three.Bytes()), Table({"1\t0.00%\t0.000\t6.10%\t0.002\t4.58%\t4.83%",
                                                 "2\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%",
                                                 "3\t-6.10%\t0.002\t0.00%\t0.000\t-4.58%\t4.83%"}));
    for (const std::int16_t channels : {std::int16_t{0}, std::int16_t{-2}}) {
        WavBuilder none;
        none.Channels = channels;
        none.Samples16({1000, 1000});
        EXPECT_EQ(a.Table(none.Bytes()), Table({"1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%"})) << channels;
    }
}

TEST(AnalyzeSamples, WideSamplesCountAgainstTheirOwnFullScale) {
    Analyzer a;
    WavBuilder b24;
    b24.Channels = 1;
    b24.BitsPerSample = 24;
    b24.SampleRate = 1000;
    b24.Samples = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40}; // -8388608, 8388607, 4194304
    EXPECT_EQ(a.EveryScan(b24.Bytes()), Table({"1\t-100.00%\t0.001\t100.00%\t0.002\t16.67%\t86.60%"}));
    WavBuilder b32 = b24;
    b32.BitsPerSample = 32;
    b32.Samples = {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(a.EveryScan(b32.Bytes()), Table({"1\t-100.00%\t0.001\t100.00%\t0.002\t16.67%\t86.60%"}));
    // 33 to 64 bits: the smallest, the largest and half the largest value of each container, counted
    // exactly at its width.
    for (const int bits : {33, 40, 48, 56, 64}) {
        SCOPED_TRACE(bits);
        const int bytes = (bits + 7) / 8;
        const std::uint64_t top = std::uint64_t{1} << (8 * bytes - 1);
        WavBuilder wide = b24;
        wide.BitsPerSample = static_cast<std::int16_t>(bits);
        wide.Samples.clear();
        for (const std::uint64_t v : {top, top - 1, top >> 1}) { // -top as stored in the container
            test::PutLE(wide.Samples, v, bytes);
        }
        EXPECT_EQ(a.EveryScan(wide.Bytes()), Table({"1\t-100.00%\t0.001\t100.00%\t0.002\t16.67%\t86.60%"}));
    }
}

std::vector<std::uint8_t> FloatBytes(const std::vector<double>& values, int bits) {
    std::vector<std::uint8_t> bytes;
    for (const double v : values) {
        if (bits == 32) {
            test::PutLE(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
        } else {
            test::PutLE(bytes, std::bit_cast<std::uint64_t>(v), 8);
        }
    }
    return bytes;
}

// The format chunk's bytes after the first 16 in the extensible format: cbSize 22, 32 valid bits, the
// channel mask, then the sub-format GUID, whose first two bytes are the format code (1 PCM, 3 float).
std::vector<std::uint8_t> ExtensibleFormat(std::uint8_t subFormat) {
    return {22, 0, 32,   0, 4,    0, 0, 0,    subFormat, 0,    0,    0,
            0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0,         0x38, 0x9B, 0x71};
}

TEST(AnalyzeSamples, FloatSamplesCountWithOnePointZeroAsFullScale) {
    const std::vector<double> values = {-1.0, 0.5, 1.0, 0.25};
    const std::string line = "1\t-100.00%\t0.001\t100.00%\t0.003\t18.75%\t76.03%";
    struct Row {
        const char* name;
        std::int16_t formatTag;
        int bits;
        std::vector<std::uint8_t> extension; // format chunk bytes after the first 16
    } rows[] = {
        {"float32", 3, 32, {}},
        {"float64", 3, 64, {}},
        {"extensible_float32", -2, 32, ExtensibleFormat(3)},
    };
    Analyzer a;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WavBuilder b;
        b.Channels = 1;
        b.SampleRate = 1000;
        b.FormatTag = row.formatTag;
        b.BitsPerSample = static_cast<std::int16_t>(row.bits);
        b.FmtChunkLen = static_cast<std::int32_t>(16 + row.extension.size());
        b.FmtExtra = row.extension;
        b.Samples = FloatBytes(values, row.bits);
        EXPECT_EQ(a.EveryScan(b.Bytes()), Table({line}));
    }
}

TEST(AnalyzeSamples, FloatSamplesCountExactlyAtAnyMagnitude) {
    std::vector<double> nearlyEqual(2000, static_cast<double>(std::nextafter(0.5F, 0.0F)));
    nearlyEqual.push_back(0.5); // frame 2001: the maximum, a hair above the 2000 before it
    nearlyEqual.push_back(0.5);
    const double inf = std::numeric_limits<double>::infinity();
    const std::string huge = "1" + std::string(310, '0') + ".00%"; // 1e308 in per cent
    struct Row {
        const char* name;
        int bits;
        std::vector<double> values;
        std::string table;
    } rows[] = {
        {"beyond_full_scale_as_they_are",
         32,
         {44100.0, -0.5, 0.5},
         Table({"1\t-50.00%\t0.002\t4410000.00%\t0.001\t1470000.00%\t2546114.69%"})},
        {"first_of_nearly_equal_values", 32, nearlyEqual,
         Table({"1\t0.00%\t0.000\t50.00%\t2.001\t50.00%\t50.00%"})},
        // Left out of extremes, sums and divisor, and counted in a line of their own.
        {"nan_and_infinities_left_out",
         32,
         {std::nan(""), 1.0, -inf, -0.5, inf},
         kHead + "1\t-50.00%\t0.004\t100.00%\t0.002\t25.00%\t79.06%\r\n" +
             "Channel 1: 3 samples NaN or infinite, left out\r\n" + kTail},
        {"largest_doubles",
         64,
         {1e308, -1e308},
         Table({"1\t-" + huge + "\t0.002\t" + huge + "\t0.001\t0.00%\t" + huge})},
    };
    Analyzer a;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WavBuilder b;
        b.Channels = 1;
        b.SampleRate = 1000;
        b.FormatTag = 3;
        b.BitsPerSample = static_cast<std::int16_t>(row.bits);
        b.Samples = FloatBytes(row.values, row.bits);
        EXPECT_EQ(a.EveryScan(b.Bytes()), row.table);
    }
}

TEST(AnalyzeSamples, ExtensiblePcmStaysInteger) {
    WavBuilder b;
    b.Channels = 1;
    b.SampleRate = 1000;
    b.FormatTag = -2;
    b.BitsPerSample = 32;
    b.FmtChunkLen = 40;
    b.FmtExtra = ExtensibleFormat(1);
    b.Samples = {0x00, 0x00, 0x00, 0x40}; // 2^30: half scale as an integer, 2^30 / 2^23 = 128.0 as a float
    Analyzer a;
    EXPECT_EQ(a.EveryScan(b.Bytes()), Table({"1\t0.00%\t0.000\t50.00%\t0.001\t50.00%\t50.00%"}));
}

TEST(AnalyzeSamples, ImpossibleFormatsGiveZerosNotNan) {
    struct Row {
        const char* name;
        std::int16_t bits;
        std::int32_t rate;
        std::string line;
    } rows[] = {
        {"no_bits", 0, 1000, "1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%"},
        {"too_few_bytes_for_a_40_bit_sample", 40, 1000, "1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%"},
        {"no_rate", 16, 0, "1\t0.00%\t0.000\t3.05%\t0.000\t3.05%\t3.05%"},
        {"negative_rate", 16, -5, "1\t0.00%\t0.000\t3.05%\t0.000\t3.05%\t3.05%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WavBuilder b = Mono16(row.rate, {1000, 1000});
        b.BitsPerSample = row.bits;
        Analyzer a;
        EXPECT_EQ(a.EveryScan(b.Bytes()), Table({row.line}));
    }
}

// Full-range noise for files larger than the read buffer.
std::vector<std::uint8_t> NoiseBytes(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// Sample data beyond the read buffer is mapped by the whole-file scan: the table is that of the
// block-wise scan, and the kept buffer holds the samples as stored in the file (8-bit and 16-bit samples;
// wider ones are not kept).
TEST(AnalyzeSamples, LargeFilesGiveTheSameTableMappedAsReadInBlocks) {
    struct Row {
        std::int16_t bits;
        std::int16_t channels;
        bool floats;
    } rows[] = {{8, 1, false},  {8, 2, false},  {16, 1, false}, {16, 2, false}, {8, 6, false},
                {16, 6, false}, {24, 2, false}, {24, 8, false}, {32, 2, false}, {32, 1, true},
                {32, 6, true},  {64, 1, true},  {64, 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bits) + " bits, " + std::to_string(row.channels) + " channels" +
                     (row.floats ? ", float" : ""));
        WavBuilder b;
        b.Channels = row.channels;
        b.BitsPerSample = row.bits;
        b.FormatTag = row.floats ? 3 : 1;
        b.SampleRate = 1000;
        const auto frameBytes = static_cast<std::size_t>(row.channels * row.bits / 8);
        b.Samples = NoiseBytes(300003 - 300003 % frameBytes, 7);
        if (row.floats) {
            // Noise as floats, within full scale: the sign and the low bits random, the exponent at most 2^0.
            const auto width = static_cast<std::size_t>(row.bits / 8);
            for (std::size_t i = width - 1; i < b.Samples.size(); i += width) {
                b.Samples[i] = static_cast<std::uint8_t>((b.Samples[i] & 0x80) | 0x3F);
                b.Samples[i - 1] = static_cast<std::uint8_t>(b.Samples[i - 1] & (width == 4 ? 0x7F : 0xEF));
            }
        }
        Analyzer a;
        const std::string table = a.EveryScan(b.Bytes());
        if (row.bits <= 16 && row.channels <= 2) {
            // This noise reaches full scale in channel 1.
            EXPECT_NE(table.find("1\t-100.00%\t"), std::string::npos) << table;
        }
        if (row.bits == 8) {
            EXPECT_TRUE(a.state.WholeSamples8.IsMapped());
            EXPECT_EQ(a.state.WholeSamples8, b.Samples);
        } else if (row.bits == 16) {
            EXPECT_TRUE(a.state.WholeSamples16.IsMapped());
            ASSERT_EQ(a.state.WholeSamples16.size(), b.Samples.size() / 2);
            EXPECT_EQ(a.state.WholeSamples16[12345],
                      static_cast<std::int16_t>(b.Samples[24690] | b.Samples[24691] << 8));
        } else {
            EXPECT_EQ(table.find("nan"), std::string::npos) << table;
            EXPECT_TRUE(a.state.WholeSamples8.empty());
            EXPECT_TRUE(a.state.WholeSamples16.empty());
        }
    }
}

// Quiet 48 kHz noise of about megabytes MiB (integers below 1/128 of full scale, floats from 0.5 to 1),
// into which FullScaleAt puts full-scale samples of channel 1.
struct QuietNoise {
    QuietNoise(std::int16_t bits, std::int16_t channels, bool floats, std::size_t megabytes,
               std::uint32_t seed)
        : Width(static_cast<std::size_t>(bits / 8)), FrameBytes(static_cast<std::size_t>(channels) * Width),
          Frames((megabytes << 20) / FrameBytes), Floats(floats) {
        Wav.Channels = channels;
        Wav.BitsPerSample = bits;
        Wav.FormatTag = floats ? 3 : 1;
        Wav.SampleRate = 48000;
        Wav.Samples = NoiseBytes(Frames * FrameBytes, seed);
        for (std::size_t i = Width - 1; i < Wav.Samples.size(); i += Width) {
            if (floats) {
                Wav.Samples[i] = static_cast<std::uint8_t>((Wav.Samples[i] & 0x80) | 0x3F);
                Wav.Samples[i - 1] = static_cast<std::uint8_t>(Wav.Samples[i - 1] & 0x7F);
            } else {
                Wav.Samples[i] = (Wav.Samples[i] & 1) != 0 ? 0xFF : 0x00;
            }
        }
    }

    // The maximum (else the minimum) in channel 1 at frame 48 k, k / 1000 s.
    void FullScaleAt(std::size_t k, bool maximum) {
        const std::size_t at = (48 * k - 1) * FrameBytes;
        if (Floats) {
            const std::uint32_t one = maximum ? 0x3F800000u : 0xBF800000u;
            for (std::size_t i = 0; i < 4; ++i) {
                Wav.Samples[at + i] = static_cast<std::uint8_t>(one >> (8 * i));
            }
        } else {
            std::fill_n(Wav.Samples.begin() + static_cast<std::ptrdiff_t>(at), Width,
                        maximum ? std::uint8_t{0xFF} : std::uint8_t{0x00});
            Wav.Samples[at + Width - 1] = maximum ? 0x7F : 0x80;
        }
    }

    std::size_t Width;
    std::size_t FrameBytes;
    std::size_t Frames;
    bool Floats;
    WavBuilder Wav;
};

// k thousandths of a second as the report writes them ("12.034").
std::string MillisecondsText(std::size_t k) {
    return std::to_string(k / 1000) + "." + std::string(k % 1000 < 100 ? "0" : "") +
           std::string(k % 1000 < 10 ? "0" : "") + std::to_string(k % 1000);
}

// A mapping of 32 MiB and more is counted by two threads whose counters are merged: the same table as
// the block-wise scan, for integers and floats (whose sums keep their order across the halves), with the
// first position of an extreme wherever it lies.
TEST(AnalyzeSamples, LargeMappingsCountedInTwoHalvesGiveTheSameTable) {
    struct Row {
        std::int16_t bits;
        std::int16_t channels;
        bool floats;
    } rows[] = {{16, 2, false}, {24, 6, false}, {32, 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bits) + " bits, " + std::to_string(row.channels) + " channels");
        QuietNoise noise(row.bits, row.channels, row.floats, 33, 11);
        WavBuilder& b = noise.Wav;
        const std::size_t frames = noise.Frames;
        // Full scale in channel 1: the maximum in the first half and again twice in the second, the minimum
        // only in the second half, twice.
        const auto put = [&](std::size_t k, bool maximum) { noise.FullScaleAt(k, maximum); };
        const std::size_t quarter = frames / 4 / 48;
        put(quarter, true);
        put(3 * quarter, true);
        put(3 * quarter + 7, true);
        put(3 * quarter + 3, false);
        put(3 * quarter + 10, false);
        Analyzer a;
        const std::string table = a.EveryScan(b.Bytes());
        const std::string line = "1\t-100.00%\t" + MillisecondsText(3 * quarter + 3) + "\t100.00%\t" +
                                 MillisecondsText(quarter) + "\t";
        EXPECT_EQ(table.substr(kHead.size(), line.size()), line) << table;
    }
}

// Beyond the free memory, windows of about the free memory: here 33 MiB, of which the first two are counted
// by two threads each (the second from its middle, so the helper's counter starts far from the file's
// start) and the last by one. The table is that of the block-wise reads, for integers and floats, with the
// extremes' first positions in the second window's second half.
TEST(AnalyzeSamples, WindowsBeyondTheFreeMemoryGiveTheSameTableAsBlockwiseReads) {
    struct Row {
        std::int16_t bits;
        std::int16_t channels;
        bool floats;
    } rows[] = {{24, 2, false}, {32, 2, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.bits) + " bits" + (row.floats ? ", float" : ""));
        QuietNoise noise(row.bits, row.channels, row.floats, 70, 13);
        WavBuilder& b = noise.Wav;
        const std::size_t frames = noise.Frames;
        const auto put = [&](std::size_t k, bool maximum) { noise.FullScaleAt(k, maximum); };
        const std::size_t second = frames * 55 / 70 / 48; // 55 MiB in: the second window's second half
        put(second, true);
        put(second + 5, false);
        put(second + 9, true);
        const std::vector<std::uint8_t> bytes = b.Bytes();
        Analyzer a;
        const RawScan windows{"windows", std::int64_t{33} << 20, 0};
        const std::string table = a.Table(bytes, windows);
        EXPECT_EQ(a.Table(bytes, RawScan{"read_in_blocks", kNoFreeMemory, SIZE_MAX}), table);
        const std::string line =
            "1\t-100.00%\t" + MillisecondsText(second + 5) + "\t100.00%\t" + MillisecondsText(second) + "\t";
        EXPECT_EQ(table.substr(kHead.size(), line.size()), line) << table;
    }
}

// Which way the samples are had: by the free memory, the read-below size and whether the pages are cached.
TEST(AnalyzeSamples, PathFollowsFreeMemoryReadBelowAndPageCache) {
    const struct {
        RawScan scan;
        const char* path;
    } rows[] = {
        {{"cached", kWhole, 0}, "mapped, 2 threads"},
        {{"not_cached", kWhole, 0, false}, "mapped, 1 thread"},
        {{"beyond_free_memory_cached", std::int64_t{32} << 20, 0}, "mapped in windows, 2 threads"},
        {{"beyond_free_memory_not_cached", std::int64_t{32} << 20, 0, false}, "mapped in windows, 1 thread"},
        {{"small_windows", kNoFreeMemory, 0}, "mapped in windows, 1 thread"}, // 1 MiB each: one thread
        {{"read_below", kWhole, SIZE_MAX}, "read whole"},
        {{"read_below_beyond_free_memory", kNoFreeMemory, SIZE_MAX}, "read in blocks"},
    };
    WavBuilder b = Mono16(48000, {});
    b.Samples = NoiseBytes(std::size_t{33} << 20, 17);
    const std::vector<std::uint8_t> bytes = b.Bytes();
    Analyzer a;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scan.name);
        a.Table(bytes, row.scan);
        EXPECT_STREQ(a.state.ScanPath, row.path);
    }
}

const std::string kShrank = "The file could not be read completely: file shrank while read\r\n";

// Loud noise (a few frames counted too many or too few show in the average), and the table of the frames
// that remain of it when the file is cut to length bytes: that of a file short from the start.
struct ShrinkingFile {
    ShrinkingFile(Analyzer& a, std::size_t sampleBytes, std::size_t length) : full(Mono16(1000, {})) {
        full.Samples = NoiseBytes(sampleBytes, 3);
        for (std::size_t i = 1; i < full.Samples.size(); i += 2) {
            full.Samples[i] = 0x40;
        }
        WavBuilder cut = full;
        cut.DataLen = static_cast<std::uint32_t>(sampleBytes);
        cut.Samples.resize(length - 44);
        remaining = a.Table(cut.Bytes());
        EXPECT_TRUE(a.state.Outcome.ReadError.empty()); // short from the start: no read error
    }
    WavBuilder full;
    std::string remaining;
};

// Another program truncates the file between the header and the samples: every scan counts the frames that
// are still there, and the file is reported as not read completely.
TEST(AnalyzeSamples, FileThatShrinksAfterItsHeaderIsCountedOverWhatRemains) {
    // Longer than the read buffer; a file of 33 MiB is mapped for two threads, each of which may meet the
    // lost pages.
    struct Row {
        const char* name;
        std::size_t samples; // bytes
        std::size_t length;  // of the file after the cut
    } rows[] = {
        {"on_a_page_boundary", 70000, 65536},
        {"inside_a_page", 70000, 68001},
        {"within_the_last_page", 70000, 70044 - 10}, // no page is lost: the count must still notice
        {"large_file_cut_in_its_first_half", std::size_t{33} << 20, std::size_t{10} << 20},
        {"large_file_cut_in_its_second_half", std::size_t{33} << 20, (std::size_t{30} << 20) + 1001},
    };
    for (const Row& row : rows) {
        Analyzer a;
        const ShrinkingFile file(a, row.samples, row.length);
        const std::vector<std::uint8_t> bytes = file.full.Bytes();
        for (const RawScan& scan : kRawScans) {
            SCOPED_TRACE(std::string(row.name) + ", " + scan.name);
            a.platform.Free = scan.freeMemory;
            a.platform.Resident = scan.resident;
            a.state.ReadBelow = scan.readBelow;
            const std::string path = a.dir.Write("shrinking.wav", bytes);
            a.state.SelectedFiles = {path};
            a.state.ResultText.clear();
            AnalyzeHeader(a.state, a.view, 0);
            const std::size_t headerEnd = a.state.ResultText.size();
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(row.length)), 0);
            AnalyzeSamples(a.state, a.view);
            EXPECT_EQ(a.state.ResultText.substr(headerEnd), kShrank + file.remaining);
            EXPECT_EQ(a.state.Outcome.ReadError, "file shrank while read");
        }
    }
}

// A view that cuts the file to length bytes when the scan first reports progress: after its first block.
class CuttingView final : public ResultView {
public:
    CuttingView(std::string path, std::size_t length) : path_(std::move(path)), length_(length) {}
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view) override {}
    void SetBusy(bool) override {}
    void ShowProgress(const RunProgress&) override {
        if (!cut_) {
            cut_ = true;
            EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(length_)), 0);
        }
    }

private:
    std::string path_;
    std::size_t length_;
    bool cut_ = false;
};

// Another program truncates the file while its samples are counted: a read error, and the figures of the
// frames before the cut, whether the samples are mapped (whole by one thread or two, or a window at a time)
// or read in blocks. (A file
// read whole is read before the count reports progress: the test above cuts it.)
TEST(AnalyzeSamples, FileCutWhileCountedIsAReadErrorWithTheFiguresBeforeTheCut) {
    struct Row {
        const char* name;
        std::int64_t freeMemory;
        std::size_t samples; // bytes
        std::size_t length;  // of the file after the cut
        bool resident = true;
        std::size_t readBelow = 0;
    } rows[] = {
        {"mapped_one_thread", kWhole, std::size_t{4} << 20, (std::size_t{1} << 20) + 1001},
        {"mapped_two_threads_cut_in_the_first_half", kWhole, std::size_t{33} << 20, std::size_t{10} << 20},
        {"mapped_two_threads_cut_in_the_second_half", kWhole, std::size_t{33} << 20,
         (std::size_t{25} << 20) + 1001},
        {"mapped_one_thread_not_cached", kWhole, std::size_t{33} << 20, (std::size_t{25} << 20) + 1001,
         false},
        {"mapped_in_windows", kNoFreeMemory, std::size_t{4} << 20, (std::size_t{2} << 20) + 1001},
        {"read_in_blocks", kNoFreeMemory, std::size_t{4} << 20, (std::size_t{1} << 20) + 1001, true,
         SIZE_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Analyzer a;
        const ShrinkingFile file(a, row.samples, row.length);
        a.platform.Free = row.freeMemory;
        a.platform.Resident = row.resident;
        a.state.ReadBelow = row.readBelow;
        const std::string path = a.dir.Write("shrinking.wav", file.full.Bytes());
        a.state.SelectedFiles = {path};
        a.state.ResultText.clear();
        AnalyzeHeader(a.state, a.view, 0);
        const std::size_t headerEnd = a.state.ResultText.size();
        CuttingView cutting(path, row.length);
        AnalyzeSamples(a.state, cutting);
        EXPECT_EQ(a.state.ResultText.substr(headerEnd), kShrank + file.remaining);
        EXPECT_EQ(a.state.Outcome.ReadError, "file shrank while read");
        EXPECT_EQ(std::filesystem::file_size(path), row.length); // the cut came during the count
    }
}

// Two counters, the second one from a float block's start, merged: the figures of one counter over all.
TEST(SampleCounter, MergedCountersGiveTheFiguresOfOne) {
    const SampleCoding codings[] = {SampleCoding::Unsigned8, SampleCoding::Signed16, SampleCoding::Signed24,
                                    SampleCoding::Signed32,  SampleCoding::Signed48, SampleCoding::Float32,
                                    SampleCoding::Float64};
    for (const SampleCoding coding : codings) {
        for (const std::size_t channels : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
            const std::size_t frames = 3 * static_cast<std::size_t>(kFloatBlockFrames) + 123;
            const std::size_t frameBytes = channels * BytesPerSample(coding);
            std::vector<std::uint8_t> bytes = NoiseBytes(frames * frameBytes, 5);
            if (coding == SampleCoding::Float32 || coding == SampleCoding::Float64) {
                // Finite, within full scale, but for a NaN now and then.
                const std::size_t width = BytesPerSample(coding);
                for (std::size_t i = width - 1; i < bytes.size(); i += width) {
                    bytes[i] =
                        static_cast<std::uint8_t>((bytes[i] & 0x80) | (i % 997 == width - 1 ? 0x7F : 0x3F));
                }
            }
            SampleCounter whole(coding, channels);
            whole.Count(bytes.data(), frames);
            const ScanResult expected = whole.Result();
            for (const std::size_t blocks : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
                SCOPED_TRACE(std::to_string(static_cast<int>(coding)) + ", " + std::to_string(channels) +
                             " channels, split after " + std::to_string(blocks) + " blocks");
                const std::size_t split = blocks * static_cast<std::size_t>(kFloatBlockFrames);
                SampleCounter first(coding, channels);
                SampleCounter later(coding, channels, static_cast<std::int64_t>(split) + 1);
                first.Count(bytes.data(), split);
                later.Count(bytes.data() + split * frameBytes, frames - split);
                first.Merge(later);
                const ScanResult got = first.Result();
                EXPECT_EQ(got.Frames, expected.Frames);
                ASSERT_EQ(got.Channels.size(), expected.Channels.size());
                for (std::size_t c = 0; c < channels; ++c) {
                    const ChannelLevels& g = got.Channels[c];
                    const ChannelLevels& e = expected.Channels[c];
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.MinValue),
                              std::bit_cast<std::uint64_t>(e.MinValue));
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.MaxValue),
                              std::bit_cast<std::uint64_t>(e.MaxValue));
                    EXPECT_EQ(g.MinFrame, e.MinFrame);
                    EXPECT_EQ(g.MaxFrame, e.MaxFrame);
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.Average),
                              std::bit_cast<std::uint64_t>(e.Average));
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.Rms), std::bit_cast<std::uint64_t>(e.Rms));
                    EXPECT_EQ(g.NonFinite, e.NonFinite);
                }
            }
        }
    }
}

TEST(SamplesText, CalculationTimeAndDecimalSeparator) {
    Analyzer a;
    a.platform.Step = 1.5;
    a.state.DecimalSeparator = ",";
    WavBuilder b = Mono16(1000, {16384, -8192});
    const std::string table = a.Table(b.Bytes());
    EXPECT_EQ(table, kHead + "1\t-25,00%\t0,002\t50,00%\t0,001\t12,50%\t39,53%\r\n" +
                         "Calculation time = 1,50 sec.\r\n\r\n");
    EXPECT_EQ(a.view.Calls.back(), "show");
}

} // namespace
} // namespace pelarion
