// The table of sample codings: each coding's container, full scale and kind, and its reader at the ends of
// its range, reached through the one dispatcher; and the coding a header's bits per sample choose.
#include "scan/sample_coding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelarion {
namespace {

struct Sample {
    std::vector<std::uint8_t> bytes; // little-endian, as in the file
    long double value;               // as the report counts it
};

struct CodingCase {
    const char* name;
    SampleCoding coding;
    std::size_t bytes;
    double fullScale;
    bool isFloat;
    bool narrow;
    // The lowest and the highest value of the container, and one below zero (sign extension, the middle of
    // unsigned bytes).
    Sample lowest;
    Sample highest;
    Sample belowZero;
};

// What Read gives for these bytes, through WithCoding; also which coding the dispatcher chose.
struct ReadBack {
    SampleCoding coding;
    std::size_t bytes;
    double fullScale;
    bool isFloat;
    bool narrow;
    long double value;
};

ReadBack Read(SampleCoding coding, const std::vector<std::uint8_t>& bytes) {
    return WithCoding(coding, [&]<typename Coding>() {
        return ReadBack{Coding::kCoding,    Coding::kBytes,
                        Coding::kFullScale, Coding::kFloat,
                        Coding::kNarrow,    static_cast<long double>(Coding::Read(bytes.data()))};
    });
}

TEST(SampleCoding, TableAndReadersAtTheEndsOfTheRange) {
    const CodingCase cases[] = {
        // 8-bit bytes b count as (b - 128) * 256, on the 16-bit scale.
        {"unsigned8",
         SampleCoding::Unsigned8,
         1,
         32768.0,
         false,
         true,
         {{0x00}, -32768},
         {{0xFF}, 32512},
         {{0x7F}, -256}},
        {"signed16",
         SampleCoding::Signed16,
         2,
         32768.0,
         false,
         true,
         {{0x00, 0x80}, -32768},
         {{0xFF, 0x7F}, 32767},
         {{0xFF, 0xFF}, -1}},
        {"signed24",
         SampleCoding::Signed24,
         3,
         8388608.0,
         false,
         true,
         {{0x00, 0x00, 0x80}, -8388608},
         {{0xFF, 0xFF, 0x7F}, 8388607},
         {{0xFF, 0xFF, 0xFF}, -1}},
        {"signed32",
         SampleCoding::Signed32,
         4,
         2147483648.0,
         false,
         true,
         {{0, 0, 0, 0x80}, -2147483648.0L},
         {{0xFF, 0xFF, 0xFF, 0x7F}, 2147483647},
         {{0xFE, 0xFF, 0xFF, 0xFF}, -2}},
        {"signed40",
         SampleCoding::Signed40,
         5,
         0x1p39,
         false,
         false,
         {{0, 0, 0, 0, 0x80}, -0x1p39L},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x1p39L - 1},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1}},
        {"signed48",
         SampleCoding::Signed48,
         6,
         0x1p47,
         false,
         false,
         {{0, 0, 0, 0, 0, 0x80}, -0x1p47L},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x1p47L - 1},
         {{0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, -0x1p40L}},
        {"signed56",
         SampleCoding::Signed56,
         7,
         0x1p55,
         false,
         false,
         {{0, 0, 0, 0, 0, 0, 0x80}, -0x1p55L},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x1p55L - 1},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1}},
        {"signed64",
         SampleCoding::Signed64,
         8,
         0x1p63,
         false,
         false,
         {{0, 0, 0, 0, 0, 0, 0, 0x80}, -0x1p63L},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x1p63L - 1},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1}},
        // Floats as they are: the largest finite magnitudes, and -1.
        {"float32",
         SampleCoding::Float32,
         4,
         1.0,
         true,
         false,
         {{0xFF, 0xFF, 0x7F, 0xFF}, -0x1.fffffep127L},
         {{0xFF, 0xFF, 0x7F, 0x7F}, 0x1.fffffep127L},
         {{0x00, 0x00, 0x80, 0xBF}, -1}},
        {"float64",
         SampleCoding::Float64,
         8,
         1.0,
         true,
         false,
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF}, -0x1.fffffffffffffp1023L},
         {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}, 0x1.fffffffffffffp1023L},
         {{0, 0, 0, 0, 0, 0, 0xF0, 0xBF}, -1}},
    };
    ASSERT_EQ(std::size(cases), std::size(kSampleCodings));
    for (const CodingCase& row : cases) {
        SCOPED_TRACE(row.name);
        const SampleCodingFacts& facts = FactsOf(row.coding);
        EXPECT_EQ(facts.Coding, row.coding);
        EXPECT_EQ(facts.Bytes, row.bytes);
        EXPECT_EQ(BytesPerSample(row.coding), row.bytes);
        EXPECT_EQ(facts.FullScale, row.fullScale);
        EXPECT_EQ(facts.Float, row.isFloat);
        EXPECT_EQ(facts.Narrow(), row.narrow);
        for (const Sample* sample : {&row.lowest, &row.highest, &row.belowZero}) {
            ASSERT_EQ(sample->bytes.size(), row.bytes);
            const ReadBack got = Read(row.coding, sample->bytes);
            EXPECT_EQ(got.coding, row.coding);
            EXPECT_EQ(got.bytes, row.bytes);
            EXPECT_EQ(got.fullScale, row.fullScale);
            EXPECT_EQ(got.isFloat, row.isFloat);
            EXPECT_EQ(got.narrow, row.narrow);
            EXPECT_EQ(got.value, sample->value);
        }
    }
}

// The smallest container that holds the bits; IEEE floats only at 32 and 64 bits.
TEST(SampleCoding, CodingForBitsTakesTheSmallestContainer) {
    struct Case {
        int bits;
        bool isFloat;
        std::optional<SampleCoding> coding;
    };
    const Case cases[] = {
        {0, false, std::nullopt},
        {-8, false, std::nullopt},
        {1, false, SampleCoding::Unsigned8},
        {8, false, SampleCoding::Unsigned8},
        {9, false, SampleCoding::Signed16},
        {12, false, SampleCoding::Signed16},
        {20, false, SampleCoding::Signed24},
        {32, false, SampleCoding::Signed32},
        {33, false, SampleCoding::Signed40},
        {48, false, SampleCoding::Signed48},
        {56, false, SampleCoding::Signed56},
        {64, false, SampleCoding::Signed64},
        {65, false, std::nullopt},
        {32, true, SampleCoding::Float32},
        {64, true, SampleCoding::Float64},
        // Other float widths are the caller's to judge: the integer coding of that width.
        {16, true, SampleCoding::Signed16},
        {24, true, SampleCoding::Signed24},
        {65, true, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.bits) + (row.isFloat ? " bits float" : " bits"));
        EXPECT_EQ(CodingForBits(row.bits, row.isFloat), row.coding);
    }
}

} // namespace
} // namespace pelarion
