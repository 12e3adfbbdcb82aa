// Files that are not what they claim: each gets a clear report, and the run goes on with the next file.
#include "recording_view.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "report/wav_header.h"
#include "scan/sample_stats.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pelarion {
namespace {

using test::WavBuilder;

std::string ReportOf(const std::string& text, const std::string& path) {
    const std::size_t start = text.find("Filename:\t" + path + "\r\n");
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find("\r\n\r\n", start) + 4 - start);
}

TEST(HostileFiles, WhatCannotBeReadIsNamedAndTheRunGoesOn) {
    test::TempDir dir;
    const auto at = [&](const char* name) { return (dir.Path() / name).string(); };
    ASSERT_EQ(::mkfifo(at("x.wav").c_str(), 0600), 0); // no writer: opening must not wait for one
    std::filesystem::create_directory(at("y.wav"));
    std::filesystem::create_symlink("/dev/zero", at("z.wav")); // endless: never read
    const std::string locked = dir.Write("locked.wav", WavBuilder{}.Bytes());
    ::chmod(locked.c_str(), 0);
    const std::string good = dir.Write("good.wav", WavBuilder{}.Samples16({1, 2}).Bytes());

    struct Row {
        std::string path;
        std::string why; // empty: analysed
    };
    std::vector<Row> rows = {{at("x.wav"), "not a regular file"},
                             {at("y.wav"), "is a folder, not a file"},
                             {at("z.wav"), "not a regular file"},
                             {at("gone.wav"), "No such file or directory"},
                             {good, ""}};
    if (::geteuid() != 0) { // root reads everything
        rows.insert(rows.begin(), {locked, "Permission denied"});
    }
    AnalysisState state;
    test::RecordingView view(state);
    for (const Row& row : rows) {
        state.SelectedFiles.push_back(row.path);
    }
    state.LastFileIndex = static_cast<std::int32_t>(rows.size()) - 1;
    RunAnalysis(state, view);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string report = ReportOf(state.ResultText, row.path);
        if (row.why.empty()) {
            EXPECT_NE(report.find("Calculation time = "), std::string::npos);
        } else {
            EXPECT_EQ(report, "Filename:\t" + row.path + "\r\nCannot open the file: " + row.why + "\r\n\r\n");
        }
    }
    EXPECT_EQ(state.FailedFiles, static_cast<int>(rows.size()) - 1);
}

// Changes the file between the header and the sample scan, as another program might.
class ChangingView final : public ResultView {
public:
    ChangingView(const AnalysisState& state, std::function<void()> change)
        : recorder_(state), change_(std::move(change)) {}
    void ShowResult() override { recorder_.ShowResult(); }
    void Refresh() override { change_(); }
    void PrintDiagnostic(std::string_view text) override { recorder_.PrintDiagnostic(text); }
    void SetBusy(bool) override {}

private:
    test::RecordingView recorder_;
    std::function<void()> change_;
};

TEST(HostileFiles, FileThatShrinksOrGrowsWhileReadCountsWhatIsThere) {
    std::vector<std::int16_t> values(200000, 100); // more than the reader buffers ahead
    values[10] = 3000;                             // kept
    values[150000] = 30000;                        // cut off when the file shrinks
    const auto bytes = WavBuilder{}.Samples16(values).Bytes();
    const test::FixedPlatform whole(kFreeMemoryCap), blockwise(0);
    for (const Platform* platform :
         {static_cast<const Platform*>(&whole), static_cast<const Platform*>(&blockwise)}) {
        for (const bool shrink : {true, false}) {
            SCOPED_TRACE(shrink ? "shrinks" : "grows");
            test::TempDir dir;
            const std::string path = dir.Write("moving.wav", bytes);
            AnalysisState state;
            state.System = platform;
            ChangingView view(state, [&] {
                if (shrink) {
                    ASSERT_EQ(::truncate(path.c_str(), 44 + 20000 * 4), 0); // 20000 frames left
                } else {
                    std::ofstream(path, std::ios::binary | std::ios::app)
                        << std::string(4000, '\x7F'); // beyond the data: not counted
                }
            });
            state.SelectedFiles = {path};
            RunAnalysis(state, view);
            const std::string max = shrink ? "9.16%" : "91.55%";
            EXPECT_NE(state.ResultText.find("1\t0.00%\t0.000\t" + max), std::string::npos)
                << state.ResultText;
            // Lost sample data is a read error; bytes added after it are none.
            EXPECT_EQ(
                state.ResultText.find("The file could not be read completely: file shrank while read\r\n") !=
                    std::string::npos,
                shrink)
                << state.ResultText;
            EXPECT_EQ(state.FailedFiles, shrink ? 1 : 0);
        }
    }
}

TEST(HostileFiles, HeaderFieldsAtTheirExtremesNeverBreakTheReport) {
    const std::int64_t extremes[] = {0, -1, 32767, -32768, 2147483647, -2147483648LL};
    const std::vector<std::function<void(WavBuilder&, std::int64_t)>> fields = {
        [](WavBuilder& b, std::int64_t v) { b.FmtChunkLen = static_cast<std::int32_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.FormatTag = static_cast<std::int16_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.Channels = static_cast<std::int16_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.SampleRate = static_cast<std::int32_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.ByteRate = static_cast<std::int32_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.BlockAlign = static_cast<std::int16_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.BitsPerSample = static_cast<std::int16_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.DataLen = static_cast<std::uint32_t>(v); },
        [](WavBuilder& b, std::int64_t v) { b.RiffLen = static_cast<std::uint32_t>(v); },
    };
    test::TempDir dir;
    AnalysisState state;
    test::RecordingView view(state);
    for (std::size_t f = 0; f < fields.size(); ++f) {
        for (const std::int64_t value : extremes) {
            WavBuilder b;
            b.Samples16(std::vector<std::int16_t>(301, -32768));
            fields[f](b, value);
            state.SelectedFiles.push_back(
                dir.Write("f" + std::to_string(f) + "_" + std::to_string(value) + ".wav", b.Bytes()));
        }
    }
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size()) - 1;
    RunAnalysis(state, view);
    int undecodable = 0;
    for (const std::string& path : state.SelectedFiles) {
        SCOPED_TRACE(path);
        const std::string report = ReportOf(state.ResultText, path);
        // A format code other than PCM or float goes to the decoder, which refuses these files.
        const bool decodeLine = report.find("The samples cannot be decoded: ") != std::string::npos;
        undecodable += decodeLine ? 1 : 0;
        EXPECT_NE(decodeLine || report.find("Calculation time = ") != std::string::npos, false) << report;
        for (const char* bad : {"nan", "inf", "-0.00%"}) {
            EXPECT_EQ(report.find(bad), std::string::npos) << report;
        }
    }
    // The six format codes, and samples of 32767, 32768 and (twice) 65535 bits: the bits are unsigned.
    EXPECT_EQ(undecodable, 10);
    EXPECT_EQ(state.FailedFiles, undecodable);
}

// Files that are not WAV files (an MP3 or a video renamed) read a channel count out of their bytes.
// Where no sample was counted, the table has the usual line of zeros (two for a stereo count), never
// a line for each of thousands of channels.
TEST(HostileFiles, NotAWavFileGetsTheUsualZeroLines) {
    std::vector<std::uint8_t> mp3 = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x1F, 0x76};
    mp3.resize(4000, 0xFF);
    mp3[22] = 0x63; // a channel count of 25443 where the format would be
    mp3[23] = 0x63;
    std::vector<std::uint8_t> stereoGarbage = mp3;
    stereoGarbage[22] = 2;
    stereoGarbage[23] = 0;
    WavBuilder noFrames;
    noFrames.Channels = 6;
    noFrames.Samples.assign(11, 0); // less than one frame
    const struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t lines;
    } rows[] = {
        {"mp3", mp3, 1}, {"stereo_count", stereoGarbage, 2}, {"six_channels_no_frame", noFrames.Bytes(), 1}};
    test::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AnalysisState state;
        test::RecordingView view(state);
        state.SelectedFiles = {dir.Write(std::string(row.name) + ".wav", row.bytes)};
        RunAnalysis(state, view);
        const std::string& text = state.ResultText;
        const std::size_t table = text.find("Channel\tMin");
        ASSERT_NE(table, std::string::npos) << text;
        std::string zeros;
        for (std::size_t c = 1; c <= row.lines; ++c) {
            zeros += std::to_string(c) + "\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%\r\n";
        }
        EXPECT_EQ(text.substr(text.find("\r\n", table) + 2, zeros.size() + 19), zeros + "Calculation time = ")
            << text;
    }
}

TEST(HostileFiles, StreamedLengthPlaceholderMeansToTheEndOfTheFile) {
    test::TempDir dir;
    WavBuilder b;
    b.RiffLen = 0xFFFFFFFF;
    b.DataLen = 0xFFFFFFFF;
    const std::string path = dir.Write("huge.wav", b.Bytes());
    constexpr std::uint64_t kSize = 5ULL << 30; // more than a 32-bit length can say
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kSize)), 0);
    AnalysisState state;
    test::RecordingView view(state);
    state.SelectedFiles = {path};
    AnalyzeHeader(state, view, 0);
    EXPECT_EQ(state.ResultText,
              "Filename:\t" + path +
                  "\r\nFilelength:\t5120.000 MB\r\n4294967295\r\nNr of channels:\t2 (Stereo)\r\n"
                  "Sample frequ.:\t44100 Hz\r\nResolution:\t16 bit\r\n"
                  "Length of file:\t507:15 (Min:Sec)\r\n");
    EXPECT_EQ(state.FrameCount, static_cast<std::int64_t>((kSize - 44) / 4));
    EXPECT_EQ(state.Format.DataBytes, kSize - 44);
}

TEST(HostileFiles, HugeFormatChunkLengthRunsIntoTheEnd) {
    test::TempDir dir;
    WavBuilder b;
    b.FmtChunkLen = 2147483647;
    b.Samples16({1, 2, 3, 4});
    AnalysisState state;
    test::RecordingView view(state);
    state.SelectedFiles = {dir.Write("f.wav", b.Bytes())};
    RunAnalysis(state, view);
    EXPECT_NE(state.ResultText.find("No data chuk found!\r\n"), std::string::npos);
    EXPECT_NE(state.ResultText.find("1\t0.00%\t0.000\t0.00%\t0.000\t0.00%\t0.00%\r\n"), std::string::npos);
}

// Inputs the fuzzer found, each analysed from memory in both scans.
TEST(HostileFiles, FuzzFindings) {
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Row rows[] = {
        // A data length of 0xFE000010 with no sample byte: an empty whole-file buffer.
        {"empty_whole_buffer",
         {0x52, 0x49, 0x46, 0x46, 0x34, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
          0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0x41,
          0x57, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x10, 0x00, 0x00, 0xfe}},
        // A ds64 length of 6.5e11 bytes over a byte rate of 152 for samples that cannot be decoded: the
        // playing time from the header must not overflow the frame count.
        {"huge_ds64_length_undecodable",
         {0x52, 0x46, 0x36, 0x34, 0xff, 0xff, 0xff, 0xff, 0x57, 0x41, 0x56, 0x45, 0x64, 0x73, 0x36,
          0x34, 0x1c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4a, 0x00, 0x04, 0x09, 0x98, 0x00,
          0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00,
          0x00, 0x01, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1, 0x02, 0x00, 0x04, 0x00,
          0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x01, 0x00, 0xff,
          0xff, 0xff, 0x7f, 0x00, 0x80, 0x64, 0x00, 0xc8, 0x4f}},
    };
    const test::FixedPlatform whole(kFreeMemoryCap), blockwise(0);
    for (const Row& row : rows) {
        for (const Platform* platform :
             {static_cast<const Platform*>(&whole), static_cast<const Platform*>(&blockwise)}) {
            SCOPED_TRACE(row.name);
            AnalysisState state;
            state.System = platform;
            test::RecordingView view(state);
            state.DataFile.OpenMemory(row.bytes);
            ReportHeader(state, view, "fuzz.wav");
            AnalyzeSamples(state, view);
            EXPECT_EQ(state.ResultText.substr(state.ResultText.size() - 4), "\r\n\r\n");
        }
    }
}

} // namespace
} // namespace pelarion
