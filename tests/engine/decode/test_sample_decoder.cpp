// Coded formats (mu-law, A-law, ADPCM, GSM 6.10) are decoded before they are counted; a coding that
// cannot be decoded says so instead of giving levels.
#include "coded_wav.h"
#include "figures/file_figures.h"
#include "recording_view.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "report/figure_rows.h"
#include "report/report_text.h"
#include "wav_builder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pelarion {
namespace {

struct Levels {
    double Min = 0, Max = 0, Average = 0, Rms = 0;
};

// The levels of each channel line of a one-file report.
std::vector<Levels> ChannelLevelsOf(const std::string& report) {
    std::vector<Levels> out;
    std::istringstream lines(report.substr(report.find("Channel\tMin")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.empty() && line[0] >= '1' && line[0] <= '9') {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        out.push_back(
            {std::stod(fields[1]), std::stod(fields[3]), std::stod(fields[5]), std::stod(fields[6])});
    }
    return out;
}

struct FileRun {
    explicit FileRun(const std::vector<std::uint8_t>& bytes) {
        state.SelectedFiles = {dir.Write("coded.wav", bytes)};
        RunAnalysis(state, view);
    }
    test::TempDir dir;
    AnalysisState state;
    test::RecordingView view{state};
};

TEST(CodedFormats, AreDecodedAndCountedAgainstTheDecodedFullScale) {
    struct Row {
        const char* name;
        int format;
        int channels;
        double peakTolerance; // share of the peak: ADPCM overshoots while it adapts, GSM more so
    } rows[] = {
        {"mu_law", SF_FORMAT_ULAW, 2, 0.04},
        {"a_law", SF_FORMAT_ALAW, 2, 0.04},
        {"ima_adpcm", SF_FORMAT_IMA_ADPCM, 2, 0.12},
        {"ms_adpcm", SF_FORMAT_MS_ADPCM, 2, 0.12},
        // The last GSM block is padded; its padding decodes to full-scale noise unless the frame count of
        // the "fact" chunk ends the decoding.
        {"gsm610", SF_FORMAT_GSM610, 1, 0.4},
    };
    const std::vector<double> amplitude = {0.5, 0.25};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<double> used(amplitude.begin(), amplitude.begin() + row.channels);
        const auto bytes = test::CodedWav(SF_FORMAT_WAV | row.format, row.channels, 8000,
                                          test::Sine(8000, 8000, 1000.0, used)); // 1 s of 1 kHz
        ASSERT_FALSE(bytes.empty());
        FileRun run(bytes);
        const std::string& text = run.state.ResultText;
        EXPECT_NE(text.find("Length of file:\t00:01 (Min:Sec)"), std::string::npos) << text;
        // libsndfile's IMA ADPCM writer gives stereo files a "fact" chunk of half their frames, which
        // says so in a notice of its own.
        const bool halfFact = row.format == SF_FORMAT_IMA_ADPCM && row.channels == 2;
        ASSERT_EQ(run.view.Diagnostics.size(), halfFact ? 2U : 1U);
        EXPECT_EQ(run.view.Diagnostics[0].rfind("WAV-file has no PCM format (", 0), 0U);
        const std::vector<Levels> levels = ChannelLevelsOf(text);
        ASSERT_EQ(levels.size(), used.size()) << text;
        for (std::size_t c = 0; c < used.size(); ++c) {
            // Lossy codings: near the sine's peaks and its RMS (peak / sqrt 2). Coded bytes counted as
            // samples would be far off.
            const double peak = 100.0 * used[c];
            EXPECT_NEAR(levels[c].Max, peak, row.peakTolerance * peak) << text;
            EXPECT_NEAR(levels[c].Min, -peak, row.peakTolerance * peak) << text;
            EXPECT_NEAR(levels[c].Average, 0.0, 0.5) << text;
            EXPECT_NEAR(levels[c].Rms, peak / std::sqrt(2.0), 1.5) << text;
        }
        EXPECT_EQ(run.state.FailedFiles, 0);
    }
}

// The offset of the "fact" chunk's frame count in a coded file.
std::size_t FactCountAt(const std::vector<std::uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find("fact");
    return at == std::string::npos ? 0 : at + 8;
}

void PutCount(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

TEST(CodedFormats, FactCountHoldsOnlyInsideTheLastBlock) {
    // 1000 frames of mono IMA ADPCM at 8000 Hz: libsndfile writes blocks of 505 frames, so 1010 frames
    // are decoded and the "fact" chunk's 1000 drops the last block's padding.
    const auto coded =
        test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 8000, test::Sine(8000, 1000, 1000.0, {0.5}));
    ASSERT_FALSE(coded.empty());
    const std::size_t at = FactCountAt(coded);
    ASSERT_GT(at, 0U);
    struct Row {
        const char* name;
        std::uint32_t fact;
        std::int64_t frames; // the frames counted and timed
        bool notice;
    } rows[] = {
        {"as_written", 1000, 1000, false},
        {"one_frame_into_the_last_block", 1006, 1006, false},
        {"whole_blocks", 1010, 1010, false},
        {"half_the_frames", 505, 1010, true},
        {"short_of_the_last_block", 400, 1010, true},
        {"more_than_decoded", 5000, 1010, false},
        {"zero_is_no_count", 0, 1010, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bytes = coded;
        PutCount(bytes, at, row.fact);
        FileRun run(bytes);
        EXPECT_EQ(run.state.FrameCount, row.frames);
        EXPECT_EQ(run.state.Levels.Frames, row.frames);
        const auto notice = std::find(run.view.Diagnostics.begin(), run.view.Diagnostics.end(),
                                      "The fact chunk says " + std::to_string(row.fact) +
                                          " frames, the data holds 1010: all are counted");
        EXPECT_EQ(notice != run.view.Diagnostics.end(), row.notice);
        EXPECT_EQ(run.state.FailedFiles, 0);
    }
}

TEST(CodedFormats, MuLawSilenceIsSilence) {
    // Read as bytes, coded silence (0xFF) would show 99.22 %.
    const auto bytes =
        test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, std::vector<std::int16_t>(800, 0));
    FileRun run(bytes);
    EXPECT_NE(run.state.ResultText.find("1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%\r\n"), std::string::npos)
        << run.state.ResultText;
}

// An MPEG stream's length is estimated from its first frame's bit rate; with a variable bit rate that
// starts low, the estimate falls far short. The stream is decoded to its real end all the same.
// An MPEG layer 3 stream of mono samples at 44100 Hz inside WAV (0x55), as ffmpeg writes it: without the
// encoder's first frame, a "Xing" frame that states the frame count (streams inside WAV files come
// without one; its length follows from its header), and with a "fact" chunk where one is given.
std::vector<std::uint8_t> Mp3InWav(const std::vector<std::int16_t>& samples,
                                   std::optional<std::uint32_t> fact) {
    const auto stream = test::CodedWav(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, samples,
                                       /*variableBitRate=*/true);
    if (stream.size() <= 4) {
        return {};
    }
    constexpr int kKilobits[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    const auto xing =
        static_cast<std::size_t>(144000 * kKilobits[stream[2] >> 4] / 44100 + ((stream[2] >> 1) & 1));
    test::WavBuilder b;
    b.FormatTag = 0x55;
    b.Channels = 1;
    b.SampleRate = 44100;
    b.BitsPerSample = 0;
    b.BlockAlign = 1;
    b.ByteRate = 16000;
    b.FmtChunkLen = 30;
    b.FmtExtra = {12, 0, 1, 0, 2, 0, 0, 0, 0x80, 0x04, 1, 0, 0x71, 0x05};
    if (fact) {
        std::vector<std::uint8_t> count;
        test::PutLE(count, *fact, 4);
        b.BeforeData = test::Chunk("fact", count);
    }
    b.Samples.assign(stream.begin() + static_cast<std::ptrdiff_t>(xing), stream.end());
    return b.Bytes();
}

// Where the "fact" count does not hold and every decoded frame is counted, the quality figures cover them
// all too: a second of silence, then a loud second, with a count that ends in the silence.
TEST(CodedFormats, QualityFiguresCoverTheFramesTheReportCounts) {
    std::vector<std::int16_t> samples(44100, 0);
    const std::vector<std::int16_t> tone = test::Sine(44100, 44100, 1000.0, {0.5});
    samples.insert(samples.end(), tone.begin(), tone.end());
    test::TempDir dir;
    AnalysisOptions asked;
    asked.Quality = QualityOptions{};
    const FileFigures whole =
        FileAnalyzer(asked).Analyze(dir.Write("whole.wav", Mp3InWav(samples, std::nullopt)));
    const FileFigures cut = FileAnalyzer(asked).Analyze(dir.Write("cut.wav", Mp3InWav(samples, 22050)));
    ASSERT_TRUE(whole.Quality && cut.Quality);
    EXPECT_GT(cut.Frames, 88200); // every decoded frame
    ASSERT_TRUE(std::isfinite(whole.Quality->IntegratedLufs));
    EXPECT_EQ(cut.Quality->IntegratedLufs, whole.Quality->IntegratedLufs);
}

// An MPEG stream's length is estimated from its first frame's bit rate; with a variable bit rate that
// starts low, the estimate falls far short. The stream is decoded to its real end all the same.
TEST(CodedFormats, VariableBitRateMp3DecodesToItsEnd) {
    std::vector<std::int16_t> samples = test::Sine(44100, 3 * 44100, 440.0, {0.01}); // quiet: low bit rate
    const auto loud = test::Sine(44100, 22050, 440.0, {0.9});
    samples.insert(samples.end(), loud.begin(), loud.end());
    const auto bytes = Mp3InWav(samples, std::nullopt);
    ASSERT_FALSE(bytes.empty());
    FileRun run(bytes);
    const std::vector<Levels> levels = ChannelLevelsOf(run.state.ResultText);
    ASSERT_EQ(levels.size(), 1U) << run.state.ResultText;
    EXPECT_NEAR(levels[0].Max, 90.0, 5.0) << run.state.ResultText;
    EXPECT_NEAR(levels[0].Min, -90.0, 5.0) << run.state.ResultText;
}

// Where the decoder cannot tell its frames before decoding (MPEG), the "fact" count is checked once the
// stream is decoded: a few frames of padding beyond it are dropped, a count far short of the end is not.
TEST(CodedFormats, Mp3FactCountIsCheckedAfterDecoding) {
    const auto sine = test::Sine(44100, 44100, 440.0, {0.5});
    const auto whole = Mp3InWav(sine, std::nullopt);
    ASSERT_FALSE(whole.empty());
    const std::int64_t decoded = FileRun(whole).state.Levels.Frames;
    ASSERT_GT(decoded, 44100);
    const struct {
        const char* name;
        std::uint32_t fact;
        std::int64_t counted;
    } rows[] = {
        {"padding_dropped", 44100, 44100},
        {"far_short_counts_all", 22050, decoded},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FileRun run(Mp3InWav(sine, row.fact));
        EXPECT_EQ(run.state.Levels.Frames, row.counted);
        EXPECT_EQ(run.state.FrameCount, row.counted);
        const bool notice =
            std::find(run.view.Diagnostics.begin(), run.view.Diagnostics.end(),
                      "The fact chunk says " + std::to_string(row.fact) + " frames, the data holds " +
                          std::to_string(decoded) + ": all are counted") != run.view.Diagnostics.end();
        EXPECT_EQ(notice, row.counted != row.fact);
    }
}

// The channel lines of a one-file report: from the table's head to the calculation time.
std::string TableOf(const std::string& report) {
    const std::size_t start = report.find("Channel\tMin");
    return start == std::string::npos ? std::string()
                                      : report.substr(start, report.find("Calculation") - start);
}

// Long files in codings that decode alike from any frame are decoded by two threads, each over its half:
// the figures are those of the same samples decoded in one go and counted as 16-bit PCM, the loudest in
// the second half.
TEST(CodedFormats, LongFilesDecodedInTwoHalvesGiveTheFiguresOfOneDecode) {
    struct Row {
        const char* name;
        int format;
        int channels;
    } rows[] = {
        // Mono: libsndfile's writer gives stereo IMA ADPCM a "fact" chunk of half the frames.
        {"ima_adpcm", SF_FORMAT_IMA_ADPCM, 1},
        {"ms_adpcm", SF_FORMAT_MS_ADPCM, 2},
        {"mu_law", SF_FORMAT_ULAW, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int frames = 2600000 / row.channels; // 5.2 MB of decoded samples
        std::vector<std::int16_t> samples = test::Sine(44100, frames, 441.0, std::vector<double>(2, 0.3));
        samples.resize(static_cast<std::size_t>(frames * row.channels));
        const auto loud = test::Sine(44100, 4410, 441.0, std::vector<double>(2, 0.9));
        std::copy_n(loud.begin(), static_cast<std::ptrdiff_t>(4410 * row.channels),
                    samples.begin() + static_cast<std::ptrdiff_t>(frames / 4 * 3 * row.channels));
        const auto bytes = test::CodedWav(SF_FORMAT_WAV | row.format, row.channels, 44100, samples);
        ASSERT_FALSE(bytes.empty());
        FileRun coded(bytes);
        // The same decoder over the whole file at once, its samples written as PCM.
        SF_INFO info{};
        SNDFILE* sound = sf_open(coded.state.SelectedFiles[0].c_str(), SFM_READ, &info);
        ASSERT_NE(sound, nullptr);
        std::vector<std::int16_t> decoded(static_cast<std::size_t>(info.frames * info.channels));
        EXPECT_EQ(sf_readf_short(sound, decoded.data(), info.frames), info.frames);
        sf_close(sound);
        test::WavBuilder pcm;
        pcm.Channels = static_cast<std::int16_t>(row.channels);
        pcm.SampleRate = 44100;
        pcm.Samples16(decoded);
        FileRun plain(pcm.Bytes());
        EXPECT_FALSE(TableOf(plain.state.ResultText).empty());
        EXPECT_EQ(TableOf(coded.state.ResultText), TableOf(plain.state.ResultText));
        EXPECT_EQ(coded.state.FailedFiles, 0);
    }
}

TEST(CodedFormats, ACodingNothingDecodesGetsALineAndNoLevels) {
    test::WavBuilder b;
    b.FormatTag = 0x0161; // Windows Media Audio
    b.Channels = 2;
    b.BitsPerSample = 16;
    b.SampleRate = 8000;
    std::vector<std::uint8_t> fact;
    test::PutLE(fact, 16000, 4); // 2 seconds
    b.BeforeData = test::Chunk("fact", fact);
    b.Samples.assign(4000, 0x55);
    FileRun run(b.Bytes());
    const std::string& text = run.state.ResultText;
    EXPECT_NE(text.find("Length of file:\t00:02 (Min:Sec)\r\nThe samples cannot be decoded: "),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Channel\tMin"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_EQ(run.state.FailedFiles, 1);
}

} // namespace
} // namespace pelarion

namespace pelarion {
namespace {

// The rows of a file after its path: the figures and status, compared between two files.
std::string RowsWithoutPath(const FileFigures& figures) {
    std::string rows;
    std::istringstream lines(TsvRows(figures));
    for (std::string line; std::getline(lines, line);) {
        rows += line.substr(line.find('\t')) + '\n';
    }
    return rows;
}

// Big-endian (RIFX) files give exactly the figures of the same samples stored little-endian, in every
// plain coding, with and without the extensible format.
TEST(StoredSamples, BigEndianFilesCountAsTheirLittleEndianTwins) {
    struct Row {
        const char* name;
        std::int16_t formatTag; // the sub-format code where extensible
        std::int16_t bits;
        bool extensible;
    } rows[] = {
        {"u8", 1, 8, false},          {"s16", 1, 16, false},           {"s24", 1, 24, false},
        {"s32", 1, 32, false},        {"s24_extensible", 1, 24, true}, {"s20_in_24", 1, 20, true},
        {"float32", 3, 32, false},    {"float64", 3, 64, false},       {"float32_extensible", 3, 32, true},
        {"half_float", 3, 16, false},
    };
    test::TempDir dir;
    FileAnalyzer analyzer({".", true});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t width = (static_cast<std::size_t>(row.bits) + 7) / 8;
        // Two channels of 3001 frames of varied bytes; floats kept finite and ordinary by their top bytes.
        std::vector<std::uint8_t> little(3001 * 2 * width);
        for (std::size_t i = 0; i < little.size(); ++i) {
            little[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 13);
            if (row.formatTag == 3 && i % width == width - 1) {
                little[i] = static_cast<std::uint8_t>(0x3C + (i / width) % 3 + (i % 7 == 0 ? 0x80 : 0));
            }
        }
        std::vector<std::uint8_t> big = little;
        for (std::size_t i = 0; i < big.size(); i += width) {
            std::reverse(big.begin() + static_cast<std::ptrdiff_t>(i),
                         big.begin() + static_cast<std::ptrdiff_t>(i + width));
        }
        const auto build = [&](bool bigEndian, const std::vector<std::uint8_t>& samples) {
            test::WavBuilder b;
            b.RiffTag = bigEndian ? "RIFX" : "RIFF";
            b.BigEndian = bigEndian;
            b.BitsPerSample = row.bits;
            b.BlockAlign = static_cast<std::int16_t>(2 * width);
            b.FormatTag = row.formatTag;
            if (row.extensible) {
                // cbSize, valid bits, channel mask, and the sub-format's code in the file's byte order.
                b.FormatTag = -2;
                b.FmtChunkLen = 40;
                b.BitsPerSample = static_cast<std::int16_t>(width * 8);
                const auto put16 = [&](std::uint16_t v) {
                    b.FmtExtra.push_back(static_cast<std::uint8_t>(bigEndian ? v >> 8 : v & 0xFF));
                    b.FmtExtra.push_back(static_cast<std::uint8_t>(bigEndian ? v & 0xFF : v >> 8));
                };
                put16(22);
                put16(static_cast<std::uint16_t>(row.bits));
                put16(bigEndian ? 0 : 3);
                put16(bigEndian ? 3 : 0);
                put16(static_cast<std::uint16_t>(row.formatTag));
                b.FmtExtra.resize(24, 0);
            }
            b.Samples = samples;
            return b.Bytes();
        };
        const FileFigures le = analyzer.Analyze(dir.Write("le.wav", build(false, little)));
        const FileFigures be = analyzer.Analyze(dir.Write("be.wav", build(true, big)));
        EXPECT_EQ(le.State, FileState::Ok) << ReportText(le);
        EXPECT_EQ(le.CountedFrames, 3001);
        EXPECT_EQ(RowsWithoutPath(be), RowsWithoutPath(le)) << ReportText(be);
        const auto body = [](const std::string& report) {
            return report.substr(report.find("Nr of channels"),
                                 report.find("Calculation") - report.find("Nr of"));
        };
        EXPECT_EQ(body(ReportText(be)), body(ReportText(le)));
    }
}

// Half-precision samples: every one of the 65536 values is counted as exactly its value, NaN and
// infinities left out; floats of widths without a standard coding are not guessed at.
TEST(StoredSamples, HalfFloatsAreExactAndOtherFloatWidthsCannotBeDecoded) {
    std::vector<std::uint8_t> samples;
    double expectedMax = 0, expectedMin = 0, sum = 0;
    std::int64_t finite = 0;
    for (std::uint32_t bits = 0; bits < 65536; ++bits) {
        samples.push_back(static_cast<std::uint8_t>(bits));
        samples.push_back(static_cast<std::uint8_t>(bits >> 8));
        const auto half = std::bit_cast<_Float16>(static_cast<std::uint16_t>(bits));
        const double value = static_cast<double>(half);
        if (std::isfinite(value)) {
            expectedMax = std::max(expectedMax, value);
            expectedMin = std::min(expectedMin, value);
            sum += value;
            ++finite;
        }
    }
    test::WavBuilder b;
    b.Channels = 1;
    b.FormatTag = 3;
    b.BitsPerSample = 16;
    b.Samples = samples;
    test::TempDir dir;
    FileAnalyzer analyzer({".", true});
    const FileFigures f = analyzer.Analyze(dir.Write("half.wav", b.Bytes()));
    ASSERT_EQ(f.State, FileState::Ok) << ReportText(f);
    ASSERT_EQ(f.Channels.size(), 1u);
    EXPECT_EQ(f.Channels[0].Max, 65504.0);
    EXPECT_EQ(f.Channels[0].Max, expectedMax);
    EXPECT_EQ(f.Channels[0].Min, expectedMin);
    EXPECT_EQ(f.Channels[0].NonFinite, 65536 - finite);          // 2 infinities and 2046 NaN
    EXPECT_EQ(f.Channels[0].MaxSeconds, (0x7BFF + 1) / 44100.0); // frames count from 1
    EXPECT_DOUBLE_EQ(f.Channels[0].Average, sum / 65536.0);      // exact sums, the frames as the divisor

    for (const std::int16_t bits : {std::int16_t{8}, std::int16_t{24}, std::int16_t{48}}) {
        SCOPED_TRACE(bits);
        test::WavBuilder odd;
        odd.Channels = 1;
        odd.FormatTag = 3;
        odd.BitsPerSample = bits;
        odd.Samples.assign(static_cast<std::size_t>(bits) * 10, 0x41);
        const FileFigures g = analyzer.Analyze(dir.Write("odd.wav", odd.Bytes()));
        EXPECT_EQ(g.State, FileState::Undecodable);
        EXPECT_EQ(FileStatusText(g), "cannot decode: " + std::to_string(bits) +
                                         "-bit floating-point samples have no standard coding");
        EXPECT_NE(ReportText(g).find("The samples cannot be decoded: "), std::string::npos);
    }
}

} // namespace
} // namespace pelarion
