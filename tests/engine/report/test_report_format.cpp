#include "report/report_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace pelarion {
namespace {

struct FormatCase {
    const char* name;
    double value;
    const char* pattern;
    const char* point; // with "." as separator
    const char* comma; // with "," as separator
};

// Every worked value of the six report patterns, with both separators.
const FormatCase kFormatCases[] = {
    {"mb_one", 1.0, "0.000 MB", "1.000 MB", "1,000 MB"},
    {"mb_52345_bytes", 52345.0 / 1024 / 1024, "0.000 MB", "0.050 MB", "0,050 MB"},
    {"mb_123456789_bytes", 123456789.0 / 1024 / 1024, "0.000 MB", "117.738 MB", "117,738 MB"},
    {"mb_carry_to_2048", 2147483647.0 / 1024 / 1024, "0.000 MB", "2048.000 MB", "2048,000 MB"},
    {"mb_zero", 0.0, "0.000 MB", "0.000 MB", "0,000 MB"},
    {"mb_3_gib", 3221225472.0 / 1024 / 1024, "0.000 MB", "3072.000 MB", "3072,000 MB"},
    {"minutes_zero", 0, "00:", "00:", "00:"},
    {"minutes_five", 5, "00:", "05:", "05:"},
    {"minutes_three_digits", 125, "00:", "125:", "125:"},
    {"seconds_down", 7.4, "00", "07", "07"},
    {"seconds_up", 7.6, "00", "08", "08"},
    {"seconds_small", 0.3, "00", "00", "00"},
    {"seconds_half_away", 2.5, "00", "03", "03"},
    {"seconds_whole", 12, "00", "12", "12"},
    {"level_zero", 0, "0.00%", "0.00%", "0,00%"},
    {"level_quarter", 0.25, "0.00%", "25.00%", "25,00%"},
    {"level_minus_half", -0.5, "0.00%", "-50.00%", "-50,00%"},
    {"level_minus_full", -1.0, "0.00%", "-100.00%", "-100,00%"},
    {"level_carry_to_100", 32767.0 / 32768, "0.00%", "100.00%", "100,00%"},
    {"level_one_lsb", 1.0 / 32768, "0.00%", "0.00%", "0,00%"},
    {"level_8bit_step", 0.0078125, "0.00%", "0.78%", "0,78%"},
    {"level_half_away", 0.03125, "0.00%", "3.13%", "3,13%"},
    {"level_half_away_negative", -0.03125, "0.00%", "-3.13%", "-3,13%"},
    {"time_zero", 0, "0.000", "0.000", "0,000"},
    {"time_half", 0.5, "0.000", "0.500", "0,500"},
    {"time_one_frame", 1.0 / 44100, "0.000", "0.000", "0,000"},
    {"time_frames", 1234567.0 / 44100, "0.000", "27.995", "27,995"},
    {"time_half_away", 0.0625, "0.000", "0.063", "0,063"},
    {"calc_zero", 0, "0.00", "0.00", "0,00"},
    {"calc_one_half", 1.5, "0.00", "1.50", "1,50"},
    {"calc_trailing_zero", 12.3, "0.00", "12.30", "12,30"},
    {"calc_half_away", 0.125, "0.00", "0.13", "0,13"},
    {"calc_negative", -0.5, "0.00", "-0.50", "-0,50"},
    // Choices: a negative value that rounds to zero has no sign; a value whose decimal form ends in 5
    // just behind the last decimal rounds as it reads (0.285 is stored just below the half).
    {"negative_rounds_to_zero", -0.00001, "0.00%", "0.00%", "0,00%"},
    {"negative_seconds_to_zero", -0.2, "00", "00", "00"},
    {"decimal_form_half", 0.285, "0.00", "0.29", "0,29"},
    {"decimal_form_half_negative", -1.005, "0.00", "-1.01", "-1,01"},
    {"large_value_kept_whole", 1e20, "0.000", "100000000000000000000.000", "100000000000000000000,000"},
    {"tiny_value", 1e-300, "0.000", "0.000", "0,000"},
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, MatchesWorkedResultWithPointAndComma) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, c.pattern, "."), c.point);
    EXPECT_EQ(FormatNumber(c.value, c.pattern, ","), c.comma);
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatNumberTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FormatNumber, SeparatorIsInjectedAsGiven) {
    EXPECT_EQ(FormatNumber(27.99471, "0.000", "?"), "27?995");
    EXPECT_EQ(FormatNumber(0.5, "0.00%", "\xD9\xAB"), "50\xD9\xAB"
                                                      "00%"); // a multi-byte separator
    EXPECT_EQ(FormatNumber(5, "00:", "?"), "05:");
}

TEST(FormatNumber, NonFiniteNeverReachesTheText) {
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), "0.00%"), "0.00%");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), "0.000"), "0.000");
    // Per cent of the largest doubles: the product would overflow, the digits do not.
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::max(), "0.00%"),
              "-179769313486232" + std::string(296, '0') + ".00%");
}

TEST(IntText, DigitsWithoutSeparators) {
    EXPECT_EQ(IntText(0), "0");
    EXPECT_EQ(IntText(2), "2");
    EXPECT_EQ(IntText(44100), "44100");
    EXPECT_EQ(IntText(-1), "-1");
    EXPECT_EQ(IntText(-32768), "-32768");
    EXPECT_EQ(IntText(std::int64_t{4294967295}), "4294967295");
}

TEST(PrintIntText, SignPositionDigitsAndTrailingBlank) {
    EXPECT_EQ(PrintIntText(14), " 14 ");
    EXPECT_EQ(PrintIntText(0), " 0 ");
    EXPECT_EQ(PrintIntText(-2), "-2 ");
    EXPECT_EQ("fmt_ChunkLen = " + PrintIntText(14), "fmt_ChunkLen =  14 ");
    EXPECT_EQ("WAV-file has no PCM format (" + PrintIntText(3) + " instead of 1)",
              "WAV-file has no PCM format ( 3  instead of 1)");
}

TEST(TagText, EachByteIsOneVisibleCharacter) {
    const std::uint8_t latin1[] = {'R', 0xE9, 0xFF, 0x80};
    EXPECT_EQ(TagText(latin1, 4), "R\xC3\xA9\xC3\xBF\xC2\x80"); // R é ÿ U+0080
    // Control bytes would split the report's fields and lines: their control pictures stand in.
    const std::uint8_t control[] = {0x00, '\t', '\r', '\n', 0x1F, 0x7F, ' ', '~'};
    EXPECT_EQ(TagText(control, 8), "\u2400\u2409\u240D\u240A\u241F\u2421 ~");
}

TEST(PathText, ControlBytesShowAsPicturesAndTheRestStays) {
    // UTF-8 and stray bytes above 127 stay as they are: a path is the system's bytes, not Latin-1.
    EXPECT_EQ(PathText("/home/user/Music/caf\xC3\xA9 \xE9.wav"), "/home/user/Music/caf\xC3\xA9 \xE9.wav");
    EXPECT_EQ(PathText(std::string("a\tb\nc\rd\x7F\0e", 10)), "a\u2409b\u240Ac\u240Dd\u2421\u2400e");
}

} // namespace
} // namespace pelarion
