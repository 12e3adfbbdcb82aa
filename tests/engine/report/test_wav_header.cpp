/*
 * Tests AnalyzeHeader by writing bytes built with WavBuilder into a temporary folder, selecting
 * that one file and checking what the reader leaves behind: the report text in
 * AnalysisState.ResultText, the parsed fields, the diagnostics and the calls recorded by
 * RecordingView. HeaderRun ties these together: it writes the file, makes it the only selected
 * file and analyses index 0. Its Run can be called again after a test changes the state, which
 * shows what a second file overwrites or leaves alone. The parameterised HeaderCases each change a
 * default builder and compare only the report body after the "Filename:" line, with Lines
 * supplying the CRLF line ends the report uses.
 */
#include "recording_view.h"
#include "report/analysis_state.h"
#include "report/wav_header.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::Chunk;
using test::WavBuilder;

// Every line gets "\r\n" after it, the last one included, so {"a", "b"} gives "a\r\nb\r\n" and an
// empty list gives "".
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// Copies the characters only, with no terminating NUL; a string built with an explicit length
// keeps its embedded NULs as bytes.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Runs the header reader on one file and keeps what it left behind.
struct HeaderRun {
    // dir is declared before path, so the temporary folder already exists when this initializer
    // writes the file; state is declared before view, which is built from it.
    explicit HeaderRun(const std::vector<std::uint8_t>& bytes, const std::string& name = "f.wav")
        : path(dir.Write(name, bytes)) {
        Run();
    }
    // The selection is replaced by this one path on every call, but ResultText is not cleared, so
    // a test that runs twice clears it first or Body would cut at the wrong place.
    void Run() {
        state.SelectedFiles = {path};
        AnalyzeHeader(state, view, 0);
    }
    // The report without its "Filename:" line.
    std::string Body() const { return state.ResultText.substr(("Filename:\t" + path + "\r\n").size()); }

    test::TempDir dir;
    std::string path;
    AnalysisState state;
    // Collects the diagnostics the reader reports and the order of its show and refresh calls.
    test::RecordingView view{state};
};

// Eight interleaved 16-bit samples, which make four stereo frames and 16 bytes of sample data.
std::vector<std::uint8_t> FourFramesStereo() {
    WavBuilder b;
    b.Samples16({1, -1, 2, -2, 3, -3, 4, -4});
    return b.Bytes();
}

// The three format lines of the default builder, shared by most cases below.
const std::string kStereoLines =
    Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t44100 Hz", "Resolution:\t16 bit"});

TEST(AnalyzeHeader, CanonicalTenSecondFileGivesTheSixLines) {
    WavBuilder b;
    // At 2 channels of 16 bit a frame is 4 bytes, so 1764000 bytes are 441000 frames, or 10 s at
    // 44100 Hz; with the 44-byte header the file is 1764044 bytes, which is 1.682 MB.
    b.DataLen = 1764000;
    b.Samples.assign(1764000, 0);
    HeaderRun run(b.Bytes());
    EXPECT_EQ(run.state.ResultText,
              Lines({"Filename:\t" + run.path, "Filelength:\t1.682 MB", "Nr of channels:\t2 (Stereo)",
                     "Sample frequ.:\t44100 Hz", "Resolution:\t16 bit", "Length of file:\t00:10 (Min:Sec)"}));
    EXPECT_EQ(run.state.FrameCount, 441000);
    EXPECT_EQ(run.state.Channels, 2);
    EXPECT_EQ(run.state.SampleRate, 44100);
    EXPECT_EQ(run.state.BitsPerSample, 16);
    EXPECT_TRUE(run.view.Diagnostics.empty());
    // Left at the first sample byte, shown and painted once, in that order.
    EXPECT_EQ(run.state.DataFile.Position(), 44u);
    EXPECT_EQ(run.view.Calls, (std::vector<std::string>{"show", "refresh"}));
}

// The extensible format chunk (40 bytes): cbSize 22, valid bits, channel mask, then the sub-format GUID
// whose first two bytes are the format code.
void Extensible(WavBuilder& b, std::uint8_t code) {
    // The format tag is a signed 16-bit field, so the extensible code appears as -2 in the notice.
    b.FormatTag = -2;
    b.FmtChunkLen = 40;
    // The code goes at index 8, right after the 2-byte cbSize, the 2-byte valid bits and the
    // 4-byte mask; 16 base bytes plus these 24 make the 40-byte chunk.
    b.FmtExtra = {22, 0, 16,   0, 3,    0, 0, 0,    code, 0,    0,    0,
                  0,  0, 0x10, 0, 0x80, 0, 0, 0xAA, 0,    0x38, 0x9B, 0x71};
}

// One variant of the default file: the change applied to the builder and the expected report body
// and diagnostics.
struct HeaderCase {
    const char* name;
    std::function<void(WavBuilder&)> change;
    std::string body; // the lines after "Filename:"
    std::vector<std::string> diagnostics;
};

// The closing line when a data chunk is found but gives a playing time of zero.
const std::string kFound = "Length of file:\t00:00 (Min:Sec)\r\n";

std::vector<HeaderCase> HeaderCases() {
    // Each file of the default builder is smaller than 0.0005 MB (524 bytes), so it shows as
    // 0.000.
    const std::string mb = Lines({"Filelength:\t0.000 MB"});
    return {
        {"format_chunk_18_skips_two_bytes",
         [](WavBuilder& b) {
             b.FmtChunkLen = 18;
             b.FmtExtra = {'d', 'a'}; // skipped, so no false match on "da" + "ta.."
         },
         mb + kStereoLines + kFound,
         {}},
        {"format_chunk_14_is_reported_and_nothing_skipped",
         [](WavBuilder& b) { b.FmtChunkLen = 14; },
         mb + kStereoLines + kFound,
         {"fmt_ChunkLen =  14 "}},
        {"list_chunk_is_passed_over",
         [](WavBuilder& b) { b.BeforeData = Chunk("LIST", Bytes("INFOISFT\x06\0\0\0Tools\0")); },
         mb + kStereoLines + kFound,
         {}},
        {"data_inside_another_chunk_is_passed_over",
         [](WavBuilder& b) {
             // "data" in a LIST comment, followed by the bytes 08 00 00 00 (2 frames); the real data
             // chunk holds 8 frames, 4 seconds.
             b.BeforeData = Chunk("LIST", Bytes(std::string("field data\x08\0\0\0, take 3", 22)));
             // Sixteen samples are 8 stereo frames, which at 2 Hz last 4 s; taking the 2 frames
             // from the LIST comment would have given 1 s.
             b.SampleRate = 2;
             b.Samples16(std::vector<std::int16_t>(16, 0));
         },
         mb + Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t2 Hz", "Resolution:\t16 bit",
                     "Length of file:\t00:04 (Min:Sec)"}),
         {}},
        {"broken_chunk_list_falls_back_to_the_first_data",
         [](WavBuilder& b) {
             // The LIST chunk claims more bytes than the file holds: the list cannot be walked, and the
             // byte search takes the first "data" after the format chunk, as it always did.
             auto list = Chunk("LIST", Bytes(std::string("xxdata\x08\0\0\0", 10)));
             // Byte 4 is the low byte of the little-endian chunk length, so the length of 10
             // becomes 255.
             list[4] = 0xFF;
             b.BeforeData = list;
             // The "data" inside the LIST gives 8 bytes, which are 2 stereo frames and so 1 s at 2
             // Hz; the real chunk's 8 frames would give 4 s.
             b.SampleRate = 2;
             b.Samples16(std::vector<std::int16_t>(16, 0));
         },
         mb + Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t2 Hz", "Resolution:\t16 bit",
                     "Length of file:\t00:01 (Min:Sec)"}),
         {}},
        // The extensible format names PCM or float in its sub-format: no notice. Other sub-formats keep it.
        {"extensible_pcm_is_pcm",
         [](WavBuilder& b) { Extensible(b, 1); },
         Lines({"Filelength:\t0.000 MB"}) + kStereoLines + kFound,
         {}},
        {"extensible_float_is_float",
         [](WavBuilder& b) {
             // Sub-format code 3 with 32-bit samples, read as float without a notice.
             Extensible(b, 3);
             b.BitsPerSample = 32;
         },
         mb + Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t44100 Hz", "Resolution:\t32 bit"}) +
             kFound,
         {}},
        {"extensible_without_sub_format_keeps_the_notice",
         [](WavBuilder& b) { b.FormatTag = -2; },
         mb + kStereoLines + kFound,
         {"WAV-file has no PCM format (-2  instead of 1)"}},
        {"upper_case_data_does_not_match",
         [](WavBuilder& b) { b.DataTag = "DATA"; },
         mb + kStereoLines + "No data chuk found!\r\n",
         {}},
        {"no_data_chunk",
         [](WavBuilder& b) { b.HasDataChunk = false; },
         mb + kStereoLines + "No data chuk found!\r\n",
         {}},
        {"data_as_the_last_four_bytes",
         [](WavBuilder& b) {
             // A bare "data" tag at the very end of the file, with its length bytes cut off, still
             // counts as found, with a length of zero.
             b.HasDataChunk = false;
             b.After = Bytes("data");
         },
         mb + kStereoLines + kFound,
         {}},
        {"lower_case_riff_and_wrong_form",
         [](WavBuilder& b) {
             // A tag other than "RIFF" is printed as its own line, and a form other than "WAVEfmt
             // " goes to the diagnostics.
             b.RiffTag = "riff";
             b.WaveFmtTag = "WAVEfmtX";
         },
         mb + "riff\r\n" + kStereoLines + kFound,
         {"WAVEfmtX"}},
        {"riff_length_four_short_after_the_tag_line",
         [](WavBuilder& b) {
             // 32 differs from the 36 that this file's size gives, so the length is printed on the
             // line after the tag line.
             b.RiffTag = "RIFZ";
             b.RiffLen = 36 - 4;
         },
         mb + "RIFZ\r\n32\r\n" + kStereoLines + kFound,
         {}},
        {"rifx_fields_big_endian",
         [](WavBuilder& b) {
             // With big-endian fields the same channels, rate and bits must still come out, so the
             // printed lines match kStereoLines.
             b.RiffTag = "RIFX";
             b.BigEndian = true;
             b.RiffLen = 36 - 4;
         },
         mb + "RIFX\r\n32\r\n" + kStereoLines + kFound,
         {}},
        {"riff_length_unsigned",
         [](WavBuilder& b) { b.RiffLen = 0xFFFFFFFF; },
         mb + "4294967295\r\n" + kStereoLines + kFound,
         {}},
        {"float_format_code_3",
         [](WavBuilder& b) { b.FormatTag = 3; },
         mb + kStereoLines + kFound,
         {"WAV-file has no PCM format ( 3  instead of 1)"}},
        {"extensible_format_code_fffe_and_tag_bytes_latin1",
         [](WavBuilder& b) {
             b.FormatTag = -2;
             b.WaveFmtTag = "WAVE\xE9mt ";
         },
         mb + kStereoLines + kFound,
         {"WAVE\xC3\xA9mt ", "WAV-file has no PCM format (-2  instead of 1)"}},
        {"mono",
         [](WavBuilder& b) { b.Channels = 1; },
         mb + Lines({"Nr of channels:\t1 (Mono)", "Sample frequ.:\t44100 Hz", "Resolution:\t16 bit"}) +
             kFound,
         {}},
        {"four_channels",
         [](WavBuilder& b) { b.Channels = 4; },
         mb + Lines({"Nr of channels:\t4 (Stereo)", "Sample frequ.:\t44100 Hz", "Resolution:\t16 bit"}) +
             kFound,
         {}},
        {"byte_rate_and_block_align_disagree",
         [](WavBuilder& b) {
             // Each disagreeing field is printed as a bare number, byte rate first, then block
             // align, before the length line.
             b.ByteRate = 1000;
             b.BlockAlign = 3;
         },
         mb + kStereoLines + "1000\r\n3\r\n" + kFound,
         {}},
        {"twelve_bit_mono_block_align_and_frames",
         [](WavBuilder& b) {
             // The lone "1" is printed where the disagreeing block align stands in the byte-rate
             // case.
             b.Channels = 1;
             b.BitsPerSample = 12;
             b.SampleRate = 667;
             b.DataLen = 1000; // 1000 / 1.5 = 666.67 frames, rounded to 667: one second
         },
         mb + Lines({"Nr of channels:\t1 (Mono)", "Sample frequ.:\t667 Hz", "Resolution:\t12 bit", "1",
                     "Length of file:\t00:01 (Min:Sec)"}),
         {}},
        {"zero_rate_channels_and_bits_give_no_time",
         [](WavBuilder& b) {
             // Zero channels, rate and bits must not divide by zero; the time is 00:00, and any
             // channel count but 1 is labelled Stereo.
             b.Channels = 0;
             b.SampleRate = 0;
             b.BitsPerSample = 0;
             b.DataLen = 1000;
         },
         mb + Lines({"Nr of channels:\t0 (Stereo)", "Sample frequ.:\t0 Hz", "Resolution:\t0 bit"}) + kFound,
         {}},
        {"negative_rate",
         [](WavBuilder& b) {
             // A negative rate is printed with its sign and gives no playing time.
             b.SampleRate = -44100;
             b.DataLen = 1000;
         },
         mb + Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t-44100 Hz", "Resolution:\t16 bit"}) +
             kFound,
         {}},
    };
}

class HeaderLines : public ::testing::TestWithParam<HeaderCase> {};

// Each case starts from a fresh default builder, so no case's changes carry into the next one.
TEST_P(HeaderLines, AppendsLinesAndDiagnostics) {
    WavBuilder b;
    GetParam().change(b);
    HeaderRun run(b.Bytes());
    EXPECT_EQ(run.Body(), GetParam().body);
    EXPECT_EQ(run.view.Diagnostics, GetParam().diagnostics);
}

INSTANTIATE_TEST_SUITE_P(Variants, HeaderLines, ::testing::ValuesIn(HeaderCases()),
                         [](const auto& p) { return std::string(p.param.name); });

struct PlayTimeCase {
    std::int32_t rate;
    std::uint32_t frames;
    const char* text;
};

// Mono 8-bit makes each data byte one frame, so the time is frames divided by rate, e.g. 1254 / 10
// = 125.4 s, which is 02:05.
TEST(AnalyzeHeader, PlayTimeInMinutesAndSeconds) {
    const PlayTimeCase cases[] = {
        {10, 1254, "02:05"}, // 125.4 s
        {2, 15, "00:08"},    // 7.5 s rounds away from zero
        {2, 119, "01:00"},   // 59.5 s carries into the minutes, never "00:60"
        {10, 1196, "02:00"}, // 119.6 s
        {1, 7500, "125:00"}, // more minutes than the pattern's zeros
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WavBuilder b;
        b.Channels = 1;
        b.BitsPerSample = 8;
        b.SampleRate = c.rate;
        b.DataLen = c.frames;
        HeaderRun run(b.Bytes());
        EXPECT_NE(run.state.ResultText.find(std::string("Length of file:\t") + c.text + " (Min:Sec)\r\n"),
                  std::string::npos)
            << run.state.ResultText;
    }
}

// Frames are data bytes divided by the container block: 501 / 2 = 250 with the odd byte dropped,
// 600 / 6 = 100 for 20-bit stereo, 11 / 6 = 1 for 24-bit stereo and 10 / 5 = 2 for 40-bit mono.
TEST(AnalyzeHeader, FrameCountCountsWholeFramesOfTheContainer) {
    // Samples sit in whole bytes: 12-bit samples take 2, 20-bit ones 3. The playing time counts the same
    // frames the scan reads.
    const struct {
        std::int16_t channels, bits;
        std::uint32_t dataLen;
        std::int64_t frames;
    } rows[] = {
        {1, 16, 501, 250}, {1, 16, 503, 251}, {1, 16, 4, 2},  {1, 12, 1000, 500},
        {2, 20, 600, 100}, {1, 8, 7, 7},      {2, 24, 11, 1}, {1, 40, 10, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.bits) + " bit, " + std::to_string(row.dataLen) + " bytes");
        WavBuilder b;
        b.Channels = row.channels;
        b.BitsPerSample = row.bits;
        // The block align is the channel count times the sample's bytes rounded up, e.g. (20 + 7)
        // / 8 = 3 bytes for 20 bit.
        b.BlockAlign = static_cast<std::int16_t>(row.channels * ((row.bits + 7) / 8));
        b.DataLen = row.dataLen;
        HeaderRun run(b.Bytes());
        EXPECT_EQ(run.state.FrameCount, row.frames);
    }
    // 60 seconds of 20-bit stereo at 48 kHz read as 60 seconds (not 01:12).
    WavBuilder b20;
    b20.BitsPerSample = 20;
    b20.SampleRate = 48000;
    b20.BlockAlign = 6;
    // 17280000 bytes / 6 = 2880000 frames, or 60 s at 48 kHz; at 2.5 bytes per sample it would be
    // 3456000 frames, or 72 s.
    b20.DataLen = 60 * 48000 * 6;
    HeaderRun run(b20.Bytes());
    EXPECT_NE(run.state.ResultText.find("Length of file:\t01:00 (Min:Sec)"), std::string::npos);
}

TEST(AnalyzeHeader, EmptyFileGivesTwoLinesAndOpensNothing) {
    // The constructor has already analysed the empty file once; the fields are set afterwards and
    // the run repeated to show that an empty file leaves them untouched.
    HeaderRun run({});
    run.state.Channels = 7; // from an earlier file: left as it was
    run.state.FrameCount = 99;
    run.state.ResultText.clear();
    run.Run();
    EXPECT_EQ(run.state.ResultText, Lines({"Filename:\t" + run.path, "Filelength:\t0.000 MB"}));
    EXPECT_FALSE(run.state.DataFile.IsOpen());
    EXPECT_EQ(run.state.Channels, 7);
    EXPECT_EQ(run.state.FrameCount, 99);
    EXPECT_TRUE(run.view.Diagnostics.empty());
}

TEST(AnalyzeHeader, NoDataLeavesTheEarlierFrameCountAndNothingToScan) {
    WavBuilder b;
    b.HasDataChunk = false;
    HeaderRun run(b.Bytes());
    // These are set between the two runs, so the second run shows that a file without data resets
    // the sample source but keeps the frame count.
    run.state.FrameCount = 1234;
    run.state.Format.Source = SampleSource::Raw;
    run.Run();
    EXPECT_EQ(run.state.FrameCount, 1234);
    EXPECT_EQ(run.state.Format.Source, SampleSource::None);
    EXPECT_TRUE(run.state.DataFile.Eof());
}

TEST(AnalyzeHeader, EveryTruncationOfACanonicalFileIsReported) {
    const std::vector<std::uint8_t> full = FourFramesStereo();
    // Every prefix from one byte up to the full 44-byte header; the "data" tag fills bytes 36 to
    // 39, so it is complete from 40 bytes on.
    for (std::size_t n = 1; n <= 44; ++n) {
        SCOPED_TRACE(n);
        HeaderRun run({full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)});
        const bool found = n >= 40; // "data" complete; a cut-off length reads as 0
        const std::string last = found ? kFound : "No data chuk found!\r\n";
        const std::string& text = run.state.ResultText;
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
        if (n < 4) {          // the missing bytes of the tag read as zero
            std::string nuls; // shown as the control picture of NUL
            for (std::size_t i = n; i < 4; ++i) {
                nuls += "\u2400";
            }
            // The tag line holds the n bytes of "RIFF" that are present, followed by one NUL
            // picture for each missing byte.
            EXPECT_NE(text.find("MB\r\n" + std::string("RIFF", n) + nuls + "\r\n"), std::string::npos);
        }
    }
}

TEST(AnalyzeHeader, FileThatCannotBeOpenedSaysSoInOneLine) {
    test::TempDir dir;
    AnalysisState state;
    test::RecordingView view(state);
    state.SelectedFiles = {(dir.Path() / "gone.wav").string()};
    AnalyzeHeader(state, view, 0);
    // The third, empty entry means the message line is followed by an empty line.
    EXPECT_EQ(state.ResultText, Lines({"Filename:\t" + state.SelectedFiles[0],
                                       "Cannot open the file: No such file or directory", ""}));
    // The outcome keeps the system's message on its own, so the run counts as failed.
    EXPECT_EQ(state.Outcome.OpenError, "No such file or directory");
    EXPECT_TRUE(state.Outcome.Failed());
}

// Tabs and line breaks in a file's name would split the report's fields and lines.
TEST(AnalyzeHeader, ControlBytesOfTheNameShowAsPictures) {
    test::TempDir dir;
    AnalysisState state;
    test::RecordingView view(state);
    const std::string folder = dir.Path().string();
    // The first name holds a tab, a newline and a carriage return; the second file does not exist,
    // and both runs append to the same ResultText.
    state.SelectedFiles = {dir.Write("a\tb\nc\rd.wav", WavBuilder{}.Bytes()), folder + "/gone\t.wav"};
    for (std::int32_t i = 0; i < 2; ++i) {
        AnalyzeHeader(state, view, i);
    }
    // rfind from position 0 checks that the text starts with this line, so the first file's name
    // is shown with pictures.
    EXPECT_EQ(state.ResultText.rfind("Filename:\t" + folder + "/a\u2409b\u240Ac\u240Dd.wav\r\n", 0), 0u);
    EXPECT_NE(state.ResultText.find("Filename:\t" + folder + "/gone\u2409.wav\r\nCannot open the file: "),
              std::string::npos);
}

TEST(AnalyzeHeader, ThreeGibibyteFileIsMeasuredIn64Bits) {
    WavBuilder b;
    constexpr std::uint64_t kSize = 3ULL << 30;
    // Both lengths still fit in 32 bits: 3221225464 and 3221225428.
    b.RiffLen = static_cast<std::uint32_t>(kSize - 8);
    b.DataLen = static_cast<std::uint32_t>(kSize - 44);
    HeaderRun run(b.Bytes());
    // Extends the file to 3 GiB without writing the bytes; the report is then cleared and the file
    // analysed again at its new size.
    ASSERT_EQ(::truncate(run.path.c_str(), static_cast<off_t>(kSize)), 0); // sparse
    run.state.ResultText.clear();
    run.Run();
    EXPECT_EQ(run.Body(),
              Lines({"Filelength:\t3072.000 MB"}) + kStereoLines + "Length of file:\t304:21 (Min:Sec)\r\n");
    // (3221225472 - 44) / 4 = 805306357 frames, or 18260.9 s at 44100 Hz, which is 304 min 20.9 s
    // and so 304:21.
    EXPECT_EQ(run.state.FrameCount, static_cast<std::int64_t>((kSize - 44) / 4));
}

// A canonical file with a chunk put between "WAVE" and "fmt ", as broadcast recorders and some
// streaming writers do.
std::vector<std::uint8_t> WithChunkBeforeFormat(WavBuilder b, const std::vector<std::uint8_t>& chunk) {
    // The builder is taken by value, so reading its RiffLen does not touch the caller's copy.
    std::vector<std::uint8_t> bytes = b.Bytes();
    // Byte 12 comes after "RIFF", the 4-byte length and "WAVE", so the chunk lands in front of
    // "fmt ".
    bytes.insert(bytes.begin() + 12, chunk.begin(), chunk.end());
    // A zero RiffLen means the builder worked out the length itself, so it is rewritten
    // little-endian for the longer file; a length that was set, like the RF64 one, is kept.
    if (!b.RiffLen) {
        const auto riffLen = static_cast<std::uint32_t>(bytes.size() - 8);
        for (int i = 0; i < 4; ++i) {
            bytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(riffLen >> (8 * i));
        }
    }
    return bytes;
}

TEST(AnalyzeHeader, FormatChunkAfterOtherChunksIsFound) {
    WavBuilder stereo;
    stereo.SampleRate = 2;
    // Eight 16-bit samples make 4 stereo frames, which last 2 s at 2 Hz.
    stereo.Samples16({1, 2, 3, 4, 5, 6, 7, 8}); // 4 frames: 2 seconds
    std::vector<std::uint8_t> odd = Chunk("odd ", {1, 2, 3});
    odd.push_back(0); // the pad byte of an odd-length chunk
    // A copy of the stereo file, so the 0xFFFFFFFF lengths affect only the RF64 row.
    WavBuilder rf64 = stereo;
    rf64.RiffTag = "RF64";
    rf64.RiffLen = 0xFFFFFFFF;
    rf64.DataLen = 0xFFFFFFFF;                                      // the real length is in ds64
    rf64.After = Chunk("LIST", std::vector<std::uint8_t>(40, 'i')); // not samples
    std::vector<std::uint8_t> ds64(28, 0);
    ds64[8] = 16; // 64-bit data length after the 64-bit RIFF length: 16 bytes, 4 frames
    const std::string lines = Lines({"Nr of channels:\t2 (Stereo)", "Sample frequ.:\t2 Hz",
                                     "Resolution:\t16 bit", "Length of file:\t00:02 (Min:Sec)"});
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string body;
        // Each row expects "WAVE" followed by the inserted chunk's tag as its only diagnostic.
        std::vector<std::string> diagnostics;
    } rows[] = {
        {"bext",
         WithChunkBeforeFormat(stereo, Chunk("bext", std::vector<std::uint8_t>(602, 'x'))),
         "Filelength:\t0.001 MB\r\n" + lines,
         {"WAVEbext"}},
        {"junk",
         WithChunkBeforeFormat(stereo, Chunk("JUNK", std::vector<std::uint8_t>(28, 0))),
         "Filelength:\t0.000 MB\r\n" + lines,
         {"WAVEJUNK"}},
        {"odd_length_then_junk",
         WithChunkBeforeFormat(stereo,
                               [&] {
                                   auto both = odd;
                                   const auto junk = Chunk("JUNK", {0, 0});
                                   both.insert(both.end(), junk.begin(), junk.end());
                                   return both;
                               }()),
         "Filelength:\t0.000 MB\r\n" + lines,
         {"WAVEodd "}},
        {"rf64",
         WithChunkBeforeFormat(rf64, Chunk("ds64", ds64)),
         "Filelength:\t0.000 MB\r\nRF64\r\n4294967295\r\n" + lines,
         {"WAVEds64"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HeaderRun run(row.bytes);
        EXPECT_EQ(run.Body(), row.body);
        EXPECT_EQ(run.view.Diagnostics, row.diagnostics);
        // The RF64 row also needs 4 frames, so its frame count comes from ds64 and not from the
        // 0xFFFFFFFF data length.
        EXPECT_EQ(run.state.FrameCount, 4);
    }
}

TEST(AnalyzeHeader, NoFormatChunkBeforeTheDataLeavesTheHeadAsRead) {
    // "WAVE", a LIST chunk, then the data: the fields come from the bytes where the format belongs.
    std::vector<std::uint8_t> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The 24 zero bytes stand where the format fields are read from, so channels, rate, bits and
    // the format code all read as 0.
    const auto list = Chunk("LIST", std::vector<std::uint8_t>(24, 0));
    const auto data = Chunk("data", {1, 0, 2, 0});
    bytes.insert(bytes.end(), list.begin(), list.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    HeaderRun run(bytes);
    EXPECT_EQ(run.view.Diagnostics,
              (std::vector<std::string>{"WAVELIST", "WAV-file has no PCM format ( 0  instead of 1)"}));
    EXPECT_NE(run.Body().find("Nr of channels:\t0 (Stereo)\r\n"), std::string::npos);
    EXPECT_NE(run.Body().find("Length of file:\t00:00 (Min:Sec)\r\n"), std::string::npos);
    // The data chunk carries 4 sample bytes, so the first sample byte sits 4 bytes before the end
    // of the file.
    EXPECT_EQ(run.state.DataFile.Position(), bytes.size() - 4); // at the first sample byte
}

TEST(AnalyzeHeader, DecimalSeparatorReachesTheSize) {
    WavBuilder b;
    // 52301 sample bytes plus the 44-byte header make 52345 bytes, which is 0.04992 MB and rounds
    // to 0,050 with the comma.
    b.Samples.assign(52345 - 44, 0);
    HeaderRun run(b.Bytes());
    run.state.ResultText.clear();
    run.state.DecimalSeparator = ",";
    run.Run();
    EXPECT_NE(run.state.ResultText.find("Filelength:\t0,050 MB\r\n"), std::string::npos);
}

} // namespace
} // namespace pelarion
