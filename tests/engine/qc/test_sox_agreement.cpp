// The figures that sox's "stats" effect also gives, on files sox itself writes: peak and RMS level in dB
// and the crest factor (the report's levels, as the quality figures give them) and the bits in use (the
// second number of sox's Bit-depth, which counts down to the lowest bit in use as EffectiveBits does).
// Skipped where sox is not installed.
#include "figures/file_figures.h"
#include "format/wav_format.h"
#include "io/data_file.h"
#include "qc/sample_habits.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pelarion {
namespace {

std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(("(" + command + ") 2>&1").c_str(), "r");
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    ::pclose(pipe);
    return out;
}

// sox's stats of a mono file: each line's name and its value's text.
std::map<std::string, std::string> SoxStats(const std::string& path) {
    std::map<std::string, std::string> stats;
    std::istringstream lines(Shell("LC_ALL=C sox '" + path + "' -n stats"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t end = line.find_last_not_of(' ');
        const std::size_t space = line.find_last_of(' ', end);
        if (space != std::string::npos && space > 0) {
            stats[line.substr(0, line.find_last_not_of(' ', space) + 1)] =
                line.substr(space + 1, end - space);
        }
    }
    return stats;
}

ChannelQuality Habits(const std::string& path) {
    DataFile file;
    std::error_code error;
    EXPECT_TRUE(file.Open(path, error));
    const WavFormat format = ReadWavFormat(file);
    EXPECT_EQ(format.Samples, SampleKind::Raw);
    std::vector<std::uint8_t> bytes(format.PresentBytes());
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    const std::size_t frameBytes = BytesPerSample(format.Coding) * static_cast<std::size_t>(format.Channels);
    SampleHabits habits(format.Coding, static_cast<std::size_t>(format.Channels), format.BitsPerSample, -60.0,
                        0);
    habits.Add(bytes.data(), bytes.size() / frameBytes);
    FileQuality quality;
    habits.Fill(quality, format.SampleRate);
    return quality.Channels.at(0);
}

TEST(SoxAgreement, LevelsCrestAndBits) {
    if (std::system("sox --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sox is not installed";
    }
    const struct {
        const char* name;
        const char* make; // sox's arguments that write the file (OUT)
    } rows[] = {
        {"16-bit sine", "-n -b 16 OUT synth 0.5 sine 440 vol 0.9"},
        {"16-bit noise", "-n -b 16 OUT synth 0.5 whitenoise vol 0.3"},
        {"24-bit sine", "-n -b 24 OUT synth 0.5 sine 1000 vol 0.5"},
        {"16-bit in 24", "-n -b 16 -t wav - synth 0.5 sine 440 vol 0.9 | sox - -b 24 OUT"},
        {"8-bit", "-n -b 8 OUT synth 0.5 sine 440 vol 0.9"},
        {"32-bit", "-n -b 32 OUT synth 0.5 sine 300 vol 0.7"},
        {"float from 16-bit", "-n -b 16 -t wav - synth 0.5 sine 440 vol 0.9 | sox - -e float -b 32 OUT"},
        {"quiet 16-bit", "-n -b 16 OUT synth 0.5 sine 440 vol 0.001"},
        {"clipped 16-bit", "-n -b 16 OUT synth 0.5 sine 440 gain 6"},
    };
    test::TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = (dir.Path() / "f.wav").string();
        std::string make = std::string("sox ") + row.make;
        make.replace(make.find("OUT"), 3, "'" + path + "'");
        Shell(make);
        std::map<std::string, std::string> sox = SoxStats(path);
        ASSERT_TRUE(sox.count("Pk lev dB")) << make;

        AnalysisOptions options;
        options.Quality = QualityOptions{};
        const FileFigures figures = FileAnalyzer(options).Analyze(path);
        ASSERT_TRUE(figures.Quality);
        const ChannelQuality& levels = figures.Quality->Channels.at(0);
        // sox writes two decimals.
        EXPECT_NEAR(levels.PeakDbfs, std::stod(sox["Pk lev dB"]), 0.0051);
        EXPECT_NEAR(levels.RmsDbfs, std::stod(sox["RMS lev dB"]), 0.0051);
        // sox's crest factor is the ratio, ours in dB.
        EXPECT_NEAR(std::pow(10.0, levels.CrestDb / 20.0), std::stod(sox["Crest factor"]), 0.0051);

        const std::string depth = sox["Bit-depth"];
        const ChannelQuality habits = Habits(path);
        EXPECT_EQ(std::to_string(habits.EffectiveBits), depth.substr(depth.find('/') + 1)) << depth;
    }
}

} // namespace
} // namespace pelarion
