// A cancelled analysis stops between blocks in every scan and never passes for a complete one.
#include "coded_wav.h"
#include "figures/file_figures.h"
#include "report/report_text.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace pelarion {
namespace {

// Mono 16-bit silence of the given bytes whose only loud sample is the last: a scan that stops early
// never sees it.
std::vector<std::uint8_t> LoudAtTheEnd(std::size_t bytes) {
    test::WavBuilder b;
    b.Channels = 1;
    b.Samples.assign(bytes, 0);
    b.Samples[bytes - 1] = 0x40; // 16384, half of full scale
    return b.Bytes();
}

TEST(AnalysisCancel, EveryScanStopsAndSaysSo) {
    std::vector<std::int16_t> decoded(200000, 0);
    decoded.back() = 16384;
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int64_t freeMemory; // kFreeMemoryCap: the whole-file scan; 0: a window or block at a time
        std::size_t readBelow;   // 0: mapped
    } rows[] = {
        {"mapped", LoudAtTheEnd(std::size_t{2} << 20), kFreeMemoryCap, 0},
        {"mapped_in_two_halves", LoudAtTheEnd(std::size_t{40} << 20), kFreeMemoryCap, 0},
        {"mapped_in_windows", LoudAtTheEnd(std::size_t{3} << 20), 0, 0},
        {"read_in_blocks", LoudAtTheEnd(std::size_t{2} << 20), 0, SIZE_MAX},
        {"decoded", test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, decoded), kFreeMemoryCap, 0},
    };
    const test::TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.Write(std::string(row.name) + ".wav", row.bytes);
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(cancelled ? "cancelled" : "whole");
            std::atomic<bool> cancel{cancelled};
            test::FixedPlatform platform(row.freeMemory);
            AnalysisOptions options;
            options.WithReport = true;
            options.System = &platform;
            options.ReadBelow = row.readBelow;
            options.Cancel = &cancel;
            FileAnalyzer analyzer(options);
            const FileFigures figures = analyzer.Analyze(path);
            ASSERT_EQ(figures.Channels.size(), 1u);
            if (!cancelled) {
                EXPECT_EQ(figures.State, FileState::Ok) << figures.Reason;
                EXPECT_GT(figures.Channels[0].Max, 0.4);
                continue;
            }
            EXPECT_EQ(figures.State, FileState::ReadError);
            EXPECT_EQ(figures.Reason, "Operation canceled");
            EXPECT_EQ(figures.Channels[0].Max, 0.0);
            EXPECT_NE(
                ReportText(figures).find("\r\nThe file could not be read completely: Operation canceled\r\n"),
                std::string::npos)
                << ReportText(figures);
        }
    }
}

} // namespace
} // namespace pelarion
