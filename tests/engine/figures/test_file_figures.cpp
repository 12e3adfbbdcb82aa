#include "coded_wav.h"
#include "figures/file_figures.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "report/figure_rows.h"
#include "report/report_format.h"
#include "report/report_text.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The table lines of a report, each split into its seven fields.
std::vector<std::vector<std::string>> ReportTable(const std::string& report) {
    std::vector<std::vector<std::string>> table;
    bool inTable = false;
    for (const std::string& line : Split(report, '\n')) {
        const std::string text = line.empty() ? line : line.substr(0, line.size() - 1); // the CR
        if (text.starts_with("Channel\tMin")) {
            inTable = true;
        } else if (inTable && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
            table.push_back(Split(text, '\t'));
        } else {
            inTable = false;
        }
    }
    return table;
}

double Parse(const std::string& text) {
    double value = std::nan("");
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

std::vector<std::uint8_t> FloatSamples(const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

WavBuilder Format(std::int16_t channels, std::int32_t rate, std::int16_t bits,
                  std::vector<std::uint8_t> samples) {
    WavBuilder b;
    b.Channels = channels;
    b.SampleRate = rate;
    b.BitsPerSample = bits;
    b.Samples = std::move(samples);
    return b;
}

// Rounding the rows' unrounded figures as the report rounds gives the report's figures, for every kind of
// sample the engine counts. The report here uses ',' and the rows '.'.
TEST(FileFigures, RowsRoundToTheReportsFigures) {
    std::vector<std::uint8_t> noise16;
    for (int i = 0; i < 4000; ++i) {
        test::PutLE(noise16, static_cast<std::uint16_t>((i * 7919 + i * i * 31) % 65536), 2);
    }
    std::vector<std::uint8_t> noise24;
    for (int i = 0; i < 3000; ++i) {
        test::PutLE(noise24, static_cast<std::uint32_t>((i * 104729 + i * i * 7) % 16777216), 3);
    }
    WavBuilder floats = Format(1, 1000, 32, FloatSamples({std::nanf(""), 0.00285f, -0.5f, INFINITY, 0.125f}));
    floats.FormatTag = 3;
    const std::vector<std::int16_t> sine = test::Sine(8000, 4000, 440, {0.7, 0.3});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"pcm16_stereo", Format(2, 44100, 16, noise16).Bytes()},
        {"pcm8_mono",
         Format(1, 22050, 8, std::vector<std::uint8_t>(noise16.begin(), noise16.begin() + 999)).Bytes()},
        {"pcm24_three_channels", Format(3, 48000, 24, noise24).Bytes()},
        {"float_with_nan_and_infinity", floats.Bytes()},
        {"mu_law_decoded", test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000, sine)},
    };
    test::TempDir dir;
    FileAnalyzer analyzer({",", true});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FileFigures figures = analyzer.Analyze(dir.Write(std::string(row.name) + ".wav", row.bytes));
        ASSERT_EQ(figures.State, FileState::Ok) << figures.Reason;
        const auto table = ReportTable(ReportText(figures, 0, ","));
        const std::string tsv = TsvRows(figures);
        const std::vector<std::string> lines = Split(tsv.substr(0, tsv.size() - 1), '\n');
        ASSERT_EQ(lines.size(), table.size()) << ReportText(figures, 0, ",");
        ASSERT_FALSE(table.empty());
        const std::string json = JsonLine(figures);
        for (std::size_t c = 0; c < table.size(); ++c) {
            const std::vector<std::string> cells = Split(lines[c], '\t');
            ASSERT_EQ(cells.size(), 13u);
            EXPECT_EQ(cells[1], table[c][0]);
            EXPECT_NE(ReportText(figures, 0, ",").find("Nr of channels:\t" + cells[2] + " ("),
                      std::string::npos);
            EXPECT_NE(ReportText(figures, 0, ",").find("Sample frequ.:\t" + cells[3] + " Hz"),
                      std::string::npos);
            EXPECT_NE(ReportText(figures, 0, ",").find("Resolution:\t" + cells[4] + " bit"),
                      std::string::npos);
            // min, @, max, @, average, rms: levels in per cent, times in seconds.
            const std::size_t columns[] = {6, 7, 8, 9, 10, 11};
            for (std::size_t k = 0; k < 6; ++k) {
                const std::string& cell = cells[columns[k]];
                const bool time = k == 1 || k == 3;
                const std::string rounded = time ? FormatNumber(Parse(cell), "0.000", ",")
                                                 : FormatNumber(Parse(cell), "0.00", ",") + "%";
                EXPECT_EQ(rounded, table[c][k + 1]) << cell;
            }
            EXPECT_EQ(cells[12], row.name == std::string("float_with_nan_and_infinity")
                                     ? "ok; 2 samples NaN or infinite, left out"
                                     : "ok");
            // The JSON object of the channel holds the same texts.
            const std::regex object("\\{\"channel\":" + cells[1] +
                                    ",\"min\":([^,]+),\"min_seconds\":([^,]+),\"max\":([^,]+),"
                                    "\"max_seconds\":([^,]+),\"average\":([^,]+),\"rms\":([^,]+),");
            std::smatch match;
            ASSERT_TRUE(std::regex_search(json, match, object)) << json;
            for (std::size_t k = 0; k < 6; ++k) {
                EXPECT_EQ(match[k + 1].str(), cells[columns[k]]);
            }
        }
    }
}

TEST(FileFigures, StatesAndFormatFacts) {
    test::TempDir dir;
    WavBuilder undecodable = Format(2, 8000, 16, std::vector<std::uint8_t>(400, 0x55));
    undecodable.FormatTag = 0x0161; // Windows Media Audio: nothing here decodes it
    WavBuilder noData = Format(1, 8000, 16, {});
    noData.HasDataChunk = false;
    const std::vector<std::uint8_t> tenFrames = Format(2, 8000, 16, std::vector<std::uint8_t>(40, 1)).Bytes();
    // "data" as the file's last bytes: its length is cut off.
    WavBuilder lengthCut = Format(1, 8000, 16, {});
    lengthCut.HasDataChunk = false;
    lengthCut.After = {'d', 'a', 't', 'a'};
    const std::string text = "Dear diary, no data today.\n";
    const struct {
        const char* name;
        std::string path;
        FileState state;
        std::string status; // the start of it
        bool headerRead;
        std::int64_t frames;
        std::size_t tableLines; // of the report
        bool rowFigures;        // whether the rows give figures
    } rows[] = {
        {"missing", (dir.Path() / "none.wav").string(), FileState::CannotOpen,
         "cannot open: No such file or directory", false, 0, 0, false},
        {"folder", dir.Path().string(), FileState::CannotOpen, "cannot open: is a folder, not a file", false,
         0, 0, false},
        {"undecodable", dir.Write("wma.wav", undecodable.Bytes()), FileState::Undecodable,
         "cannot decode: ", true, 100, 0, false},
        {"empty_file", dir.Write("empty.wav", {}), FileState::Empty, "empty file", false, 0, 1, false},
        {"text_file", dir.Write("text.wav", std::vector<std::uint8_t>(text.begin(), text.end())),
         FileState::NotWav, "not a WAV file", true, 0, 1, false},
        {"header_cut_inside_fmt",
         dir.Write("head.wav", std::vector<std::uint8_t>(tenFrames.begin(), tenFrames.begin() + 30)),
         FileState::HeaderCut, "header cut short", true, 0, 2, false},
        {"data_length_cut", dir.Write("length.wav", lengthCut.Bytes()), FileState::HeaderCut,
         "header cut short", true, 0, 1, false},
        {"no_data_chunk", dir.Write("nodata.wav", noData.Bytes()), FileState::NoData, "no data chunk", true,
         0, 1, false},
        // 6 whole frames and half of one are left of the 10 announced.
        {"data_cut_short",
         dir.Write("cut.wav", std::vector<std::uint8_t>(tenFrames.begin(), tenFrames.begin() + 44 + 26)),
         FileState::DataCut, "data cut short: 6 of 10 frames", true, 10, 2, true},
        {"ten_frames", dir.Write("ten.wav", tenFrames), FileState::Ok, "ok", true, 10, 2, true},
    };
    FileAnalyzer analyzer({".", true});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each file after a stereo file of many frames: nothing of that file may show in the next one's
        // figures.
        analyzer.Analyze(
            dir.Write("before.wav", Format(2, 44100, 24, std::vector<std::uint8_t>(6000, 9)).Bytes()));
        const FileFigures f = analyzer.Analyze(row.path);
        EXPECT_EQ(f.Path, row.path);
        EXPECT_EQ(f.State, row.state);
        EXPECT_EQ(FileStatusText(f).substr(0, row.status.size()), row.status);
        EXPECT_EQ(f.Failed(), row.state != FileState::Ok);
        EXPECT_EQ(f.HeaderRead, row.headerRead);
        EXPECT_EQ(f.Frames, row.frames);
        EXPECT_EQ(f.Channels.size(), row.tableLines);
        EXPECT_EQ(ReportText(f).rfind("Filename:\t" + row.path + "\r\n", 0), 0u);
        // The min column of the first row: a figure, or empty.
        const std::vector<std::string> cells = Split(Split(TsvRows(f), '\n')[0], '\t');
        ASSERT_EQ(cells.size(), 13u);
        EXPECT_EQ(!cells[6].empty(), row.rowFigures) << TsvRows(f);
        EXPECT_EQ(cells[12], FileStatusText(f));
    }
}

// The format fields are unsigned in the file: the rows carry them so and count times with them, while the
// report text keeps its signed rendering.
TEST(FileFigures, HeaderFieldsAreUnsignedInTheRows) {
    test::TempDir dir;
    const struct {
        const char* name;
        std::int16_t channels;
        std::int32_t rate;
        std::int64_t channelCount;
        std::int64_t sampleRate;
        std::string reportLines;
    } rows[] = {
        {"rate_above_2_to_the_31", 1, static_cast<std::int32_t>(4000000000U), 1, 4000000000,
         "Nr of channels:\t1 (Mono)\r\nSample frequ.:\t-294967296 Hz\r\n"},
        {"channels_above_32767", static_cast<std::int16_t>(40000), 8000, 40000, 8000,
         "Nr of channels:\t-25536 (Stereo)\r\nSample frequ.:\t8000 Hz\r\n"},
    };
    FileAnalyzer analyzer({".", true});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Two frames of the channel count, the second holding the largest sample of channel 1.
        WavBuilder b = Format(row.channels, row.rate, 16, {});
        const auto channels = static_cast<std::uint16_t>(row.channels);
        b.Samples.assign(std::size_t{2} * channels * 2, 0);
        b.Samples[std::size_t{channels} * 2 + 1] = 0x40;
        const FileFigures f = analyzer.Analyze(dir.Write("wide.wav", b.Bytes()));
        EXPECT_EQ(f.State, FileState::Ok);
        EXPECT_EQ(f.ChannelCount, row.channelCount);
        EXPECT_EQ(f.SampleRate, row.sampleRate);
        EXPECT_EQ(f.Frames, 2);
        ASSERT_EQ(f.Channels.size(), static_cast<std::size_t>(row.channelCount));
        EXPECT_EQ(f.Channels[0].Max, 0.5);
        EXPECT_EQ(f.Channels[0].MaxSeconds, 2.0 / static_cast<double>(row.sampleRate));
        EXPECT_NE(ReportText(f).find(row.reportLines), std::string::npos) << ReportText(f).substr(0, 300);
        EXPECT_NE(TsvRows(f).find('\t' + std::to_string(row.channelCount) + '\t' +
                                  std::to_string(row.sampleRate) + "\t16\t2\t"),
                  std::string::npos);
    }
}

// In a run, an empty file shows the lines of zeros of the channel count the file before it left.
TEST(FileFigures, EmptyFileShowsTheChannelsLeftBefore) {
    test::TempDir dir;
    const std::string empty = dir.Write("empty.wav", {});
    FileAnalyzer analyzer({".", true});
    const FileFigures figures = analyzer.Analyze(empty);
    for (const std::int64_t before : {0, 1, 2, 6}) {
        SCOPED_TRACE(before);
        const auto table = ReportTable(ReportText(figures, before));
        ASSERT_EQ(table.size(), before == 2 ? 2u : 1u);
        EXPECT_EQ(table.back(), (std::vector<std::string>{before == 2 ? "2" : "1", "0.00%", "0.000", "0.00%",
                                                          "0.000", "0.00%", "0.00%"}));
    }
}

TEST(FileFigures, DiagnosticsAreKeptPerFile) {
    test::TempDir dir;
    WavBuilder floats = Format(1, 1000, 32, FloatSamples({0.5f}));
    floats.FormatTag = 3;
    FileAnalyzer analyzer({".", true});
    EXPECT_EQ(analyzer.Analyze(dir.Write("f.wav", floats.Bytes())).Diagnostics,
              std::vector<std::string>{"WAV-file has no PCM format ( 3  instead of 1)"});
    EXPECT_TRUE(
        analyzer.Analyze(dir.Write("p.wav", Format(1, 1000, 16, {1, 0}).Bytes())).Diagnostics.empty());
}

// The analyzer reads sample data under 1 MiB instead of mapping it (see AnalysisState::ReadBelow), with the
// table a mapping gives.
TEST(FileFigures, SmallSampleDataIsReadLargeIsMapped) {
    test::TempDir dir;
    for (const std::size_t bytes : {std::size_t{300000}, std::size_t{3} << 20}) {
        SCOPED_TRACE(bytes);
        std::vector<std::uint8_t> samples(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            samples[i] = static_cast<std::uint8_t>(i * 7919 % 251);
        }
        const std::string path = dir.Write("f.wav", Format(1, 8000, 16, samples).Bytes());
        FileAnalyzer analyzer({".", true});
        const FileFigures figures = analyzer.Analyze(path);
        EXPECT_EQ(std::string(analyzer.ScanPath()).starts_with("mapped"), bytes >= (std::size_t{1} << 20))
            << analyzer.ScanPath();

        AnalysisState mapped; // every sample byte beyond the read buffer mapped, as in the window
        mapped.SelectedFiles = {path};
        test::SilentView view;
        RunAnalysis(mapped, view);
        EXPECT_TRUE(mapped.WholeSamples16.IsMapped());
        const auto table = [](const std::string& report) {
            return report.substr(0, report.find("Calculation"));
        };
        EXPECT_EQ(table(ReportText(figures)), table(mapped.ResultText));
    }
}

// The quality figures come only where asked, for a file with samples, with the report's levels in dB.
TEST(FileFigures, QualityFiguresWhereAskedWithTheReportsLevels) {
    test::TempDir dir;
    WavBuilder stereo;
    stereo.Samples16({16384, 0, -16384, 0, 16384, 0, -16384, 0});
    const std::string withSamples = dir.Write("s.wav", stereo.Bytes());
    WavBuilder noData;
    noData.HasDataChunk = false;
    const std::string withoutSamples = dir.Write("n.wav", noData.Bytes());

    AnalysisOptions asked;
    asked.Quality = QualityOptions{};
    const FileFigures measured = FileAnalyzer(asked).Analyze(withSamples);
    ASSERT_TRUE(measured.Quality);
    ASSERT_EQ(measured.Quality->Channels.size(), 2U);
    const ChannelQuality& left = measured.Quality->Channels[0];
    EXPECT_DOUBLE_EQ(left.PeakDbfs, 20.0 * std::log10(0.5));
    EXPECT_DOUBLE_EQ(left.RmsDbfs, 20.0 * std::log10(0.5));
    EXPECT_NEAR(left.CrestDb, 0.0, 1e-12);
    // Digital silence: no level, no crest.
    EXPECT_EQ(measured.Quality->Channels[1].PeakDbfs, kNoLevel);
    EXPECT_EQ(measured.Quality->Channels[1].RmsDbfs, kNoLevel);
    EXPECT_EQ(measured.Quality->Channels[1].CrestDb, 0.0);

    EXPECT_FALSE(FileAnalyzer(asked).Analyze(withoutSamples).Quality);
    EXPECT_FALSE(FileAnalyzer().Analyze(withSamples).Quality);
}

} // namespace
} // namespace pelarion
