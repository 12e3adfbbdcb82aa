// The graph pass over real files: spectra where the sound has its energy, envelopes with the extremes in
// the right columns, the report's extremes for the markers, coded files, files without graphs, zoomed
// ranges, progress and cancelling, and counts that stay fixed for large files.
#include "coded_wav.h"
#include "graph_limits.h"
#include "graph_pass.h"
#include "real_fft.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "report/report_format.h"
#include "stand_ins.h"
#include "wav_builder.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelarion {
namespace {

// One sample of value v (a fraction of full scale, as the report counts it) stored in coding.
void PutSample(std::vector<std::uint8_t>& out, SampleCoding coding, double v) {
    const std::size_t bytes = BytesPerSample(coding);
    if (coding == SampleCoding::Float32) {
        test::PutLE(out, std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4);
    } else if (coding == SampleCoding::Float64) {
        test::PutLE(out, std::bit_cast<std::uint64_t>(v), 8);
    } else if (coding == SampleCoding::Unsigned8) {
        out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v * 128.0) + 128, 0L, 255L)));
    } else {
        const double scale = FactsOf(coding).FullScale;
        const double stored = std::clamp(std::round(v * scale), -scale, scale - 1.0);
        test::PutLE(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(stored)),
                    static_cast<int>(bytes));
    }
}

// A WAV file of interleaved samples (fractions of full scale) in coding.
std::vector<std::uint8_t> WavOf(SampleCoding coding, int channels, int rate,
                                const std::vector<double>& samples) {
    test::WavBuilder b;
    const bool floating = coding == SampleCoding::Float32 || coding == SampleCoding::Float64;
    b.FormatTag = floating ? 3 : 1;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = rate;
    b.BitsPerSample = static_cast<std::int16_t>(8 * BytesPerSample(coding));
    for (const double v : samples) {
        PutSample(b.Samples, coding, v);
    }
    return b.Bytes();
}

// frames frames of a sine per channel, at amplitude of full scale.
std::vector<double> SineFrames(int rate, int frames, double hz, double amplitude, int channels) {
    std::vector<double> samples;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(amplitude * std::sin(2.0 * std::numbers::pi * hz * f / rate));
        }
    }
    return samples;
}

// A sweep whose frequency moves linearly from fromHz to toHz over the frames.
std::vector<double> Chirp(int rate, int frames, double fromHz, double toHz) {
    std::vector<double> samples;
    const double seconds = static_cast<double>(frames) / rate;
    for (int f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / rate;
        samples.push_back(
            0.5 * std::sin(2.0 * std::numbers::pi * (fromHz * t + (toHz - fromHz) * t * t / (2 * seconds))));
    }
    return samples;
}

std::size_t PeakBin(const GraphData& data, std::size_t channel, std::size_t slice) {
    const float* row = data.PerChannel[channel].Slice(slice, data.Bins);
    return static_cast<std::size_t>(std::max_element(row, row + data.Bins) - row);
}

GraphOptions WithFft(std::size_t size) {
    GraphOptions options;
    options.FftSize = size;
    return options;
}

TEST(GraphPass, PutsASineIntoItsBinInEverySlice) {
    struct Row {
        const char* name;
        SampleCoding coding;
        int channels;
        int rate;
        std::size_t fft;
        // 1 kHz lies on a bin's centre: the peak reads the sine's level exactly (-6.02 dBFS at half scale).
        // Between two bins the window loses up to 1.5 dB.
        bool onBin;
    } rows[] = {
        {"16bit_stereo_44k", SampleCoding::Signed16, 2, 44100, 2048, false},
        {"16bit_mono_32k_on_bin", SampleCoding::Signed16, 1, 32000, 2048, true},
        {"8bit_mono_8k_256", SampleCoding::Unsigned8, 1, 8000, 256, true},
        {"24bit_stereo_48k_4096", SampleCoding::Signed24, 2, 48000, 4096, false},
        {"32bit_mono_16k_on_bin", SampleCoding::Signed32, 1, 16000, 512, true},
        {"40bit_mono_22k", SampleCoding::Signed40, 1, 22050, 1024, false},
        {"64bit_stereo_32k_on_bin", SampleCoding::Signed64, 2, 32000, 1024, true},
        {"float32_3ch_96k_960", SampleCoding::Float32, 3, 96000, 960, true},
        {"float64_mono_48k", SampleCoding::Float64, 1, 48000, 2048, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int frames = row.rate / 2;
        const GraphData data =
            ComputeGraphData(WavOf(row.coding, row.channels, row.rate,
                                   SineFrames(row.rate, frames, 1000.0, 0.5, row.channels)),
                             WithFft(row.fft));
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        EXPECT_EQ(data.FileFrames, frames);
        EXPECT_EQ(data.FftSize, row.fft);
        ASSERT_EQ(data.PerChannel.size(), static_cast<std::size_t>(row.channels));
        ASSERT_GT(data.Slices, 2U);
        EXPECT_EQ(data.SlicesDone, data.Slices);
        const auto bin =
            static_cast<std::size_t>(std::lround(1000.0 * static_cast<double>(row.fft) / row.rate));
        for (std::size_t c = 0; c < data.PerChannel.size(); ++c) {
            for (std::size_t s = 0; s < data.Slices; ++s) {
                ASSERT_EQ(PeakBin(data, c, s), bin) << "channel " << c << ", slice " << s;
            }
            // A slice whose window lies inside the file: the sine's level, and little far from its bin.
            const float* middle = data.PerChannel[c].Slice(data.Slices / 2, data.Bins);
            const double halfScale = 20.0 * std::log10(0.5);
            EXPECT_NEAR(middle[bin], halfScale, row.onBin ? 0.05 : 1.5);
            EXPECT_GT(middle[bin] - middle[bin * 3], 40.0);
            if (!row.onBin) {
                // Between bins, the Hann window keeps the leakage ten bins away 60 dB down (without a window
                // it would be about 30 dB).
                EXPECT_GT(middle[bin] - middle[bin + 10], 60.0);
                EXPECT_GT(middle[bin] - middle[bin - 10], 60.0);
            }
        }
    }
}

TEST(GraphPass, ReadsOffsetsAndTheHighestFrequencyAtTheirLevel) {
    // 0 Hz and half the sample rate have one bin each, without a mirror image: a constant 0.25 and a
    // +-0.25 alternation read -12.04 dBFS there, as a sine of amplitude 0.25 does in its bin.
    struct Row {
        const char* name;
        double even, odd; // the samples of even and odd frames
        bool highest;     // in the last bin, else in bin 0
    } rows[] = {{"offset", 0.25, 0.25, false}, {"alternation", 0.25, -0.25, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> samples;
        for (int f = 0; f < 8192; ++f) {
            samples.push_back(f % 2 == 0 ? row.even : row.odd);
        }
        const GraphData data = ComputeGraphData(WavOf(SampleCoding::Float32, 1, 8000, samples), WithFft(512));
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        const std::size_t bin = row.highest ? data.Bins - 1 : 0;
        const std::size_t away = row.highest ? bin - 2 : 2; // beyond the window's main lobe
        for (std::size_t s = 0; s < data.Slices; ++s) {
            const float* slice = data.PerChannel[0].Slice(s, data.Bins);
            EXPECT_NEAR(slice[bin], 20.0 * std::log10(0.25), 0.01) << "slice " << s;
            EXPECT_LT(slice[away], -100.0F) << "slice " << s;
        }
    }
}

TEST(GraphPass, FollowsASweepSliceBySlice) {
    struct Row {
        const char* name;
        double fromHz, toHz;
    } rows[] = {
        {"rising", 300.0, 9000.0},
        // Falling too, so that slices in the wrong order cannot pass.
        {"falling", 9000.0, 300.0},
    };
    constexpr int kRate = 44100;
    constexpr int kFrames = 2 * kRate;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GraphData data = ComputeGraphData(
            WavOf(SampleCoding::Signed16, 1, kRate, Chirp(kRate, kFrames, row.fromHz, row.toHz)));
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        ASSERT_GT(data.Slices, 50U);
        const double binHz = data.BinHz(1);
        std::size_t previous = PeakBin(data, 0, 0);
        for (std::size_t s = 0; s < data.Slices; ++s) {
            const std::size_t peak = PeakBin(data, 0, s);
            // Where the sweep is at the middle of the slice's window, give or take the sweep within it.
            const double t = static_cast<double>(data.SliceWindowBegin(s) + 1024) / kRate;
            const double hz = row.fromHz + (row.toHz - row.fromHz) * t / 2.0;
            EXPECT_NEAR(static_cast<double>(peak) * binHz, hz, 3 * binHz) << "slice " << s;
            if (row.toHz > row.fromHz) {
                EXPECT_GE(peak, previous) << "slice " << s;
            } else {
                EXPECT_LE(peak, previous) << "slice " << s;
            }
            previous = peak;
        }
        EXPECT_GT(std::max(PeakBin(data, 0, 0), previous) - std::min(PeakBin(data, 0, 0), previous),
                  static_cast<std::size_t>(8000.0 / binHz));
    }
}

// The column of frame f when frames frames are split into columns columns: the c with
// floor(c * frames / columns) <= f < floor((c + 1) * frames / columns).
std::size_t ColumnOfFrame(std::int64_t f, std::int64_t frames, std::size_t columns) {
    std::size_t c = 0;
    while (static_cast<std::int64_t>(c + 1) * frames / static_cast<std::int64_t>(columns) <= f) {
        ++c;
    }
    return c;
}

TEST(GraphPass, FindsAnEnvelopesExtremesInTheirColumns) {
    // A square wave of +-0.25 with one spike up and one down per channel, placed at the first and last frames
    // of columns (5003 frames in 50 columns: widths of 100 and 101), both in one column for channel 2.
    constexpr int kFrames = 5003;
    constexpr std::size_t kColumns = 50;
    const SampleCoding codings[] = {SampleCoding::Unsigned8, SampleCoding::Signed16, SampleCoding::Signed24,
                                    SampleCoding::Signed32,  SampleCoding::Signed40, SampleCoding::Signed64,
                                    SampleCoding::Float32,   SampleCoding::Float64};
    struct Spikes {
        std::int64_t up, down;
    };
    const Spikes spikes[] = {{0, 5002}, {1000, 1099}, {2601, 4102}}; // per channel
    for (const SampleCoding coding : codings) {
        for (int channels = 1; channels <= 3; ++channels) {
            SCOPED_TRACE(::testing::Message()
                         << "coding " << static_cast<int>(coding) << ", " << channels << " channels");
            std::vector<double> samples;
            for (int f = 0; f < kFrames; ++f) {
                for (int c = 0; c < channels; ++c) {
                    const Spikes& s = spikes[c];
                    samples.push_back(f == s.up ? 0.75 : f == s.down ? -0.5 : (f % 2 == 0 ? 0.25 : -0.25));
                }
            }
            GraphOptions options;
            options.Columns = kColumns;
            const GraphData data = ComputeGraphData(WavOf(coding, channels, 8000, samples), options);
            ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
            ASSERT_EQ(data.Columns, kColumns);
            for (int c = 0; c < channels; ++c) {
                const std::vector<EnvelopeColumn>& envelope =
                    data.PerChannel[static_cast<std::size_t>(c)].Envelope;
                const std::size_t up = ColumnOfFrame(spikes[c].up, kFrames, kColumns);
                const std::size_t down = ColumnOfFrame(spikes[c].down, kFrames, kColumns);
                // The RMS of each column, from the samples.
                std::vector<double> squares(kColumns);
                std::vector<int> counts(kColumns);
                for (int f = 0; f < kFrames; ++f) {
                    const std::size_t k = ColumnOfFrame(f, kFrames, kColumns);
                    const double v = samples[static_cast<std::size_t>(f * channels + c)];
                    squares[k] += v * v;
                    ++counts[k];
                }
                for (std::size_t k = 0; k < kColumns; ++k) {
                    SCOPED_TRACE(::testing::Message() << "channel " << c << ", column " << k);
                    EXPECT_EQ(envelope[k].Max, k == up ? 0.75F : 0.25F);
                    EXPECT_EQ(envelope[k].Min, k == down ? -0.5F : -0.25F);
                    EXPECT_NEAR(envelope[k].Rms, std::sqrt(squares[k] / counts[k]), 1e-6);
                }
            }
        }
    }
}

TEST(GraphPass, LeavesNaNAndInfinitiesOut) {
    std::vector<double> samples(4000, 0.125);
    samples[100] = std::numeric_limits<double>::quiet_NaN();
    samples[200] = std::numeric_limits<double>::infinity();
    samples[300] = -std::numeric_limits<double>::infinity();
    GraphOptions options;
    options.Columns = 4;
    for (const SampleCoding coding : {SampleCoding::Float32, SampleCoding::Float64}) {
        const GraphData data = ComputeGraphData(WavOf(coding, 1, 8000, samples), options);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        const EnvelopeColumn& first = data.PerChannel[0].Envelope[0];
        EXPECT_EQ(first.Max, 0.125F);
        EXPECT_EQ(first.Min, 0.125F);
        EXPECT_FLOAT_EQ(first.Rms, 0.125F);
        for (std::size_t s = 0; s < data.Slices; ++s) {
            const float* row = data.PerChannel[0].Slice(s, data.Bins);
            EXPECT_TRUE(std::all_of(row, row + data.Bins, [](float db) { return std::isfinite(db); })) << s;
        }
        EXPECT_EQ(data.Levels[0].NonFinite, 3);
    }
}

struct ReportLine {
    std::string Min, MinTime, Max, MaxTime, Average, Rms;
};

// The channel lines of a one-file report.
std::vector<ReportLine> ReportLines(const std::string& report) {
    std::vector<ReportLine> lines;
    std::istringstream in(report.substr(report.find("Channel\tMin")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line) && !line.empty() && line[0] >= '1' && line[0] <= '9') {
        std::vector<std::string> fields;
        std::istringstream cells(line.substr(0, line.find('\r')));
        for (std::string cell; std::getline(cells, cell, '\t');) {
            fields.push_back(cell);
        }
        lines.push_back({fields.at(1), fields.at(2), fields.at(3), fields.at(4), fields.at(5), fields.at(6)});
    }
    return lines;
}

TEST(GraphPass, MarksTheReportsExtremesAtTheReportsTimes) {
    // Noise-like content, so that the extremes lie somewhere in the middle of the file.
    const auto noise = [](int frames, int channels, double scale) {
        std::vector<double> samples;
        std::uint32_t x = 12345;
        for (int i = 0; i < frames * channels; ++i) {
            x = x * 1664525U + 1013904223U;
            samples.push_back(scale * (static_cast<double>(x >> 8) / 8388608.0 - 1.0));
        }
        return samples;
    };
    // The extremes in the very last frame, which ends the last block.
    std::vector<double> lastFrame = noise(70000, 2, 0.5);
    lastFrame[lastFrame.size() - 2] = 0.99;
    lastFrame[lastFrame.size() - 1] = -0.99;
    std::vector<std::int16_t> coded;
    for (const double v : noise(8000, 2, 0.6)) {
        coded.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int channels;
    } rows[] = {
        {"16bit_stereo", WavOf(SampleCoding::Signed16, 2, 44100, noise(30000, 2, 0.9)), 2},
        {"extremes_in_the_last_frame", WavOf(SampleCoding::Signed16, 2, 44100, lastFrame), 2},
        {"8bit_mono", WavOf(SampleCoding::Unsigned8, 1, 11025, noise(20000, 1, 0.7)), 1},
        {"24bit_3ch", WavOf(SampleCoding::Signed24, 3, 48000, noise(10000, 3, 0.5)), 3},
        {"float32_stereo", WavOf(SampleCoding::Float32, 2, 32000, noise(9000, 2, 1.5)), 2},
        {"mu_law_stereo", test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 2, 8000, coded), 2},
        {"ima_adpcm_stereo", test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 8000, coded), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        AnalysisState state;
        state.SelectedFiles = {dir.Write("f.wav", row.bytes)};
        test::SilentView view;
        RunAnalysis(state, view);
        const std::vector<ReportLine> report = ReportLines(state.ResultText);
        ASSERT_EQ(report.size(), static_cast<std::size_t>(row.channels)) << state.ResultText;

        const GraphData data = ComputeGraphData(state.SelectedFiles[0]);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        ASSERT_EQ(data.Levels.size(), report.size());
        for (std::size_t c = 0; c < report.size(); ++c) {
            SCOPED_TRACE(::testing::Message() << "channel " << c);
            const ChannelLevels& levels = data.Levels[c];
            const auto percent = [&](double v) { return FormatNumber(v / data.FullScale, "0.00%"); };
            const auto seconds = [&](std::int64_t p) {
                return FormatNumber(data.Seconds(static_cast<double>(p)), "0.000");
            };
            EXPECT_EQ(percent(levels.MinValue), report[c].Min);
            EXPECT_EQ(seconds(levels.MinFrame), report[c].MinTime);
            EXPECT_EQ(percent(levels.MaxValue), report[c].Max);
            EXPECT_EQ(seconds(levels.MaxFrame), report[c].MaxTime);
            EXPECT_EQ(percent(levels.Average), report[c].Average);
            EXPECT_EQ(percent(levels.Rms), report[c].Rms);
            // The marked extremes are the envelope's at their columns (the report counts frames from 1).
            const std::vector<EnvelopeColumn>& envelope = data.PerChannel[c].Envelope;
            ASSERT_GT(levels.MinFrame, 0);
            ASSERT_GT(levels.MaxFrame, 0);
            EXPECT_EQ(envelope[data.ColumnOf(levels.MinFrame - 1)].Min,
                      static_cast<float>(levels.MinValue / data.FullScale));
            EXPECT_EQ(envelope[data.ColumnOf(levels.MaxFrame - 1)].Max,
                      static_cast<float>(levels.MaxValue / data.FullScale));
            // And no column goes beyond them.
            for (const EnvelopeColumn& column : envelope) {
                EXPECT_GE(column.Min, static_cast<float>(levels.MinValue / data.FullScale));
                EXPECT_LE(column.Max, static_cast<float>(levels.MaxValue / data.FullScale));
            }
        }
    }
}

TEST(GraphPass, GraphsTheDecodedSamplesOfCodedFiles) {
    struct Row {
        const char* name;
        int format;
        double peakTolerance; // share of full scale: ADPCM overshoots while it adapts
    } rows[] = {
        {"mu_law", SF_FORMAT_ULAW, 0.03},
        {"a_law", SF_FORMAT_ALAW, 0.03},
        {"ima_adpcm", SF_FORMAT_IMA_ADPCM, 0.06},
        {"ms_adpcm", SF_FORMAT_MS_ADPCM, 0.06},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bytes =
            test::CodedWav(SF_FORMAT_WAV | row.format, 1, 8000, test::Sine(8000, 8000, 1000.0, {0.5}));
        ASSERT_FALSE(bytes.empty());
        GraphOptions options = WithFft(256);
        options.Columns = 20; // 400 frames, 50 periods each
        const GraphData data = ComputeGraphData(bytes, options);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        // ADPCM pads its last block.
        EXPECT_GE(data.FileFrames, 8000);
        EXPECT_LT(data.FileFrames, 8000 + 1024);
        EXPECT_EQ(data.Coding, SampleCoding::Signed16);
        ASSERT_EQ(data.SlicesDone, data.Slices);
        for (std::size_t s = 1; s + 1 < data.Slices; ++s) {
            EXPECT_EQ(PeakBin(data, 0, s), 32U) << "slice " << s; // 1 kHz in 31.25 Hz bins
        }
        const EnvelopeColumn& middle = data.PerChannel[0].Envelope[data.Columns / 2];
        EXPECT_NEAR(middle.Max, 0.5, row.peakTolerance);
        EXPECT_NEAR(middle.Min, -0.5, row.peakTolerance);
    }
}

TEST(GraphPass, GivesTheReasonWhereThereAreNoGraphs) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder");
    test::WavBuilder undecodable;
    undecodable.FormatTag = 0x0161; // Windows Media Audio
    undecodable.Samples.assign(4000, 0x55);
    test::WavBuilder empty;
    test::WavBuilder noChannels;
    noChannels.Channels = 0;
    noChannels.Samples16({1, 2, 3, 4});
    struct Row {
        const char* name;
        std::string path;
        GraphStatus status;
        std::string reason; // the start of it
    } rows[] = {
        {"missing", (dir.Path() / "gone.wav").string(), GraphStatus::ReadFailed,
         "Cannot open the file: No such file or directory"},
        {"folder", (dir.Path() / "folder").string(), GraphStatus::ReadFailed, "Cannot open the file: "},
        {"not_a_wav_file", dir.Write("text.wav", {'h', 'e', 'l', 'l', 'o'}), GraphStatus::NoSamples,
         "No samples"},
        {"empty_file", dir.Write("empty.wav", {}), GraphStatus::NoSamples, "No samples"},
        {"no_sample_bytes", dir.Write("nodata.wav", empty.Bytes()), GraphStatus::NoSamples, "No samples"},
        {"no_channels", dir.Write("nochannels.wav", noChannels.Bytes()), GraphStatus::NoSamples,
         "No samples"},
        {"undecodable", dir.Write("wma.wav", undecodable.Bytes()), GraphStatus::NotDecoded,
         "The samples cannot be decoded: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GraphData data = ComputeGraphData(row.path);
        EXPECT_EQ(data.Status, row.status);
        EXPECT_EQ(data.Reason.rfind(row.reason, 0), 0U) << data.Reason;
        EXPECT_TRUE(data.PerChannel.empty());
        EXPECT_TRUE(data.Levels.empty());
    }
}

TEST(GraphPass, GraphsTheFramesAFileHolds) {
    // The header announces 8000 frames, the file holds 3000: graphed as the report counts them.
    test::WavBuilder b;
    b.Channels = 1;
    b.Samples16(std::vector<std::int16_t>(3000, 1000));
    b.DataLen = 16000;
    const GraphData data = ComputeGraphData(b.Bytes());
    EXPECT_EQ(data.Status, GraphStatus::Done) << data.Reason;
    EXPECT_EQ(data.FileFrames, 3000);
    EXPECT_EQ(data.Columns, 3000U);
    EXPECT_EQ(data.PerChannel[0].Envelope.back().Max, 1000.0F / 32768.0F);
}

TEST(GraphPass, RecomputesARangeForAZoomedView) {
    // A sweep with a spike at frame 30000: the range [20000, 60000) shows both at their times.
    constexpr int kRate = 32000;
    std::vector<double> samples = Chirp(kRate, 3 * kRate, 200.0, 12200.0); // 4 kHz a second
    samples[30000] = 0.9;
    std::vector<std::int16_t> coded;
    for (const double v : samples) {
        coded.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
    }
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        double spike; // as stored
    } rows[] = {
        {"read", WavOf(SampleCoding::Signed16, 1, kRate, samples), 0.9},
        // Coded files decode from their start and pass over the frames before the range.
        {"decoded", test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, kRate, coded), 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphOptions options;
        options.BeginFrame = 20000;
        options.EndFrame = 60000;
        options.Columns = 40;
        options.MostSlices = 20;
        const GraphData data = ComputeGraphData(row.bytes, options);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        EXPECT_EQ(data.BeginFrame, 20000);
        EXPECT_EQ(data.EndFrame, 60000);
        EXPECT_EQ(data.FramesDone, 40000);
        EXPECT_EQ(data.ColumnBegin(0), 20000);
        EXPECT_EQ(data.ColumnBegin(10), 30000);
        EXPECT_TRUE(data.Levels.empty()); // the caller keeps the whole file's
        const std::vector<EnvelopeColumn>& envelope = data.PerChannel[0].Envelope;
        const auto loudest = std::max_element(envelope.begin(), envelope.end(),
                                              [](const auto& a, const auto& b) { return a.Max < b.Max; });
        EXPECT_EQ(loudest - envelope.begin(), 10);
        if (row.spike > 0) {
            EXPECT_NEAR(loudest->Max, row.spike, 1e-4);
        }
        ASSERT_EQ(data.Slices, 20U);
        for (std::size_t s = 0; s < data.Slices; ++s) {
            const double t = static_cast<double>(data.SliceWindowBegin(s) + 1024) / kRate;
            EXPECT_NEAR(static_cast<double>(PeakBin(data, 0, s)) * data.BinHz(1), 200.0 + 4000.0 * t,
                        3 * data.BinHz(1))
                << "slice " << s;
        }
    }
    // A range beyond the end is held to the file.
    GraphOptions beyond;
    beyond.BeginFrame = 90000;
    beyond.EndFrame = 200000;
    const GraphData tail = ComputeGraphData(rows[0].bytes, beyond);
    EXPECT_EQ(tail.Status, GraphStatus::Done);
    EXPECT_EQ(tail.BeginFrame, 90000);
    EXPECT_EQ(tail.EndFrame, 96000);
}

TEST(GraphPass, FindsTheRunsOfClippedSamples) {
    // 10000 frames of silence in two channels, with runs at the extremes the valid bits give (as stored).
    struct Row {
        const char* name;
        SampleCoding coding;
        std::int16_t bits; // as the header gives them
        std::int64_t high, low, belowHigh;
        bool floating; // the extremes as fractions of full scale
    } rows[] = {
        {"16bit", SampleCoding::Signed16, 16, 32767, -32768, 32766, false},
        // 20 valid bits in 24: the extremes are 0x7ffff0 and -0x800000; one step below is not clipped.
        {"24bit_20_valid", SampleCoding::Signed24, 20, 0x7ffff0, -0x800000, 0x7fffe0, false},
        // Floating point: 1.0 and beyond, and -1.0; just under 1.0 is not clipped.
        {"float32", SampleCoding::Float32, 32, 1, -2, 0, true},
    };
    enum Kind { kZero, kHigh, kLow, kBelow };
    constexpr int kFrames = 10000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Kind> left(kFrames, kZero);
        std::vector<Kind> right(kFrames, kZero);
        const auto put = [](std::vector<Kind>& channel, int at, int count, Kind kind) {
            std::fill_n(channel.begin() + at, count, kind);
        };
        put(left, 1000, 3, kHigh);  // just long enough
        put(left, 3000, 2, kHigh);  // too short
        put(left, 4000, 3, kBelow); // not at the extreme
        put(left, 6000, 4, kLow);
        put(left, 6004, 3, kHigh); // low and high in a row count as one run
        put(right, 9996, 4, kLow); // open at the end
        put(right, 2000, 1, kHigh);
        put(right, 2001, 5, kBelow);
        test::WavBuilder b;
        b.FormatTag = row.floating ? 3 : 1;
        b.Channels = 2;
        b.SampleRate = 8000;
        b.BitsPerSample = row.bits;
        b.BlockAlign = static_cast<std::int16_t>(2 * BytesPerSample(row.coding));
        for (std::size_t f = 0; f < left.size(); ++f) {
            for (const Kind kind : {left[f], right[f]}) {
                const std::int64_t value = kind == kHigh    ? row.high
                                           : kind == kLow   ? row.low
                                           : kind == kBelow ? row.belowHigh
                                                            : 0;
                if (row.floating) {
                    const float v = kind == kBelow ? std::nextafter(1.0F, 0.0F) : static_cast<float>(value);
                    test::PutLE(b.Samples, std::bit_cast<std::uint32_t>(v), 4);
                } else {
                    test::PutLE(b.Samples, static_cast<std::uint64_t>(value),
                                static_cast<int>(BytesPerSample(row.coding)));
                }
            }
        }
        const std::vector<std::uint8_t> bytes = b.Bytes();
        const GraphData data = ComputeGraphData(bytes);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        ASSERT_EQ(data.Coding, row.coding);
        ASSERT_EQ(data.PerChannel.size(), 2U);
        const auto runs = [](const GraphData& d, std::size_t c) {
            std::vector<std::pair<std::int64_t, std::int64_t>> out;
            for (const ClippedRun& run : d.PerChannel[c].ClippedRuns) {
                out.emplace_back(run.Start, run.Frames);
            }
            return out;
        };
        using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;
        EXPECT_EQ(runs(data, 0), (Runs{{1000, 3}, {6000, 7}}));
        EXPECT_EQ(runs(data, 1), (Runs{{9996, 4}}));

        // A zoomed range finds the runs within it, in the file's frames; runs that meet in an envelope
        // column are joined.
        GraphOptions options;
        options.BeginFrame = 1001;
        options.EndFrame = 6500;
        options.Columns = 2;
        const GraphData range = ComputeGraphData(bytes, options);
        ASSERT_EQ(range.Status, GraphStatus::Done) << range.Reason;
        EXPECT_EQ(runs(range, 0), (Runs{{6000, 7}}));
        options.BeginFrame = 0;
        options.EndFrame = -1;
        const GraphData joined = ComputeGraphData(bytes, options);
        EXPECT_EQ(runs(joined, 0), (Runs{{1000, 3}, {6000, 7}}));
        options.Columns = 1;
        EXPECT_EQ(runs(ComputeGraphData(bytes, options), 0), (Runs{{1000, 5007}}));
    }
}

TEST(GraphPass, FindsClippedRunsThatMeetABlocksEnd) {
    // 16-bit stereo is read in blocks of kBlockBytes / 4 frames: a run that ends with the first block, and
    // one that goes on into the second, where nothing else clips.
    const auto blockFrames = static_cast<int>(graph::kBlockBytes / 4);
    std::vector<std::int16_t> samples(4 * static_cast<std::size_t>(blockFrames), 0);
    const auto put = [&](int frame, int channel, std::int16_t value) {
        samples[2 * static_cast<std::size_t>(frame) + static_cast<std::size_t>(channel)] = value;
    };
    for (int f = blockFrames - 6; f < blockFrames; ++f) {
        put(f, 0, 32767);
    }
    for (int f = blockFrames - 2; f < blockFrames + 1; ++f) {
        put(f, 1, -32768);
    }
    test::WavBuilder b;
    b.Samples16(samples);
    const GraphData data = ComputeGraphData(b.Bytes());
    ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
    ASSERT_EQ(data.PerChannel[0].ClippedRuns.size(), 1U);
    EXPECT_EQ(data.PerChannel[0].ClippedRuns[0].Start, blockFrames - 6);
    EXPECT_EQ(data.PerChannel[0].ClippedRuns[0].Frames, 6);
    ASSERT_EQ(data.PerChannel[1].ClippedRuns.size(), 1U);
    EXPECT_EQ(data.PerChannel[1].ClippedRuns[0].Start, blockFrames - 2);
    EXPECT_EQ(data.PerChannel[1].ClippedRuns[0].Frames, 3);
}

std::vector<std::uint8_t> Silence16(std::size_t frames, int channels) {
    test::WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.Samples.assign(frames * static_cast<std::size_t>(channels) * 2, 0);
    return b.Bytes();
}

TEST(GraphPass, ShowsItsProgressAndStopsWhenAsked) {
    // 1 MiB of 16-bit stereo: blocks of 256 KiB (65536 frames).
    const std::vector<std::uint8_t> bytes = Silence16(262144, 2);
    std::vector<std::int64_t> done;
    std::vector<std::size_t> slicesDone;
    std::size_t emptyColumns = 0;
    std::atomic<bool> cancel{false};
    GraphProgress progress;
    progress.Update = [&](const GraphData& data) {
        done.push_back(data.FramesDone);
        slicesDone.push_back(data.SlicesDone);
        emptyColumns = static_cast<std::size_t>(
            std::count_if(data.PerChannel[0].Envelope.begin(), data.PerChannel[0].Envelope.end(),
                          [](const EnvelopeColumn& c) { return c.Empty(); }));
        cancel = true;
    };
    progress.Cancel = &cancel;
    const GraphData data = ComputeGraphData(bytes, {}, progress);
    EXPECT_EQ(data.Status, GraphStatus::Cancelled);
    // One report, after the first block, with the first quarter filled in.
    ASSERT_EQ(done.size(), 1U);
    EXPECT_EQ(done[0], 65536);
    EXPECT_EQ(data.FramesDone, 65536);
    EXPECT_EQ(emptyColumns, 3 * 4096U / 4);
    EXPECT_GT(slicesDone[0], 0U);
    EXPECT_LT(slicesDone[0], data.Slices / 4);
    EXPECT_TRUE(data.Levels.empty()); // not the report's: only part was counted
}

// Another program cuts the file after the first block: the pass fails as the report does, with the frames
// read before the cut taken in.
TEST(GraphPass, FailsForAFileCutWhileGraphed) {
    test::TempDir dir;
    const std::string path = dir.Write("cut.wav", Silence16(262144, 2)); // blocks of 65536 frames
    GraphProgress progress;
    progress.Update = [&](const GraphData&) {
        ASSERT_EQ(::truncate(path.c_str(), 44 + 100000 * 4 + 2), 0); // 100000 whole frames left
    };
    const GraphData data = ComputeGraphData(path, {}, progress);
    EXPECT_EQ(data.Status, GraphStatus::ReadFailed);
    EXPECT_EQ(data.Reason, "The file could not be read completely: file shrank while read");
    EXPECT_EQ(data.FramesDone, 100000);
}

TEST(GraphPass, StopsAtItsFirstBlockWhenAskedBeforeItStarts) {
    // 200000 frames of mu-law: the decoder's blocks hold 131072 16-bit mono frames.
    const std::vector<std::uint8_t> coded =
        test::CodedWav(SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, std::vector<std::int16_t>(200000, 1000));
    GraphOptions tail;
    tail.BeginFrame = 150000;
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        GraphOptions options;
        std::int64_t framesDone;
    } rows[] = {
        {"read", Silence16(262144, 2), {}, 65536},
        {"decoded", coded, {}, 131072},
        // The first block lies wholly before the range: nothing of the range is taken in.
        {"decoded_range", coded, tail, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::atomic<bool> cancel{true};
        GraphProgress progress;
        progress.Cancel = &cancel;
        const GraphData data = ComputeGraphData(row.bytes, row.options, progress);
        EXPECT_EQ(data.Status, GraphStatus::Cancelled);
        EXPECT_EQ(data.FramesDone, row.framesDone);
        EXPECT_TRUE(data.Levels.empty());
    }
}

TEST(GraphPass, KeepsItsCountsAndMemoryFixedForLargeFiles) {
    // Sparse files of silence, 4 and 32 times as long as the counts need: the same counts, the same memory.
    test::TempDir dir;
    std::vector<std::uint64_t> bytes;
    for (const std::uint64_t samples : {std::uint64_t{8} << 20, std::uint64_t{64} << 20}) {
        SCOPED_TRACE(samples);
        test::WavBuilder b;
        b.DataLen = static_cast<std::uint32_t>(samples);
        const std::string path = dir.Write("big.wav", b.Bytes());
        std::filesystem::resize_file(path, 44 + samples);
        const GraphData data = ComputeGraphData(path);
        ASSERT_EQ(data.Status, GraphStatus::Done) << data.Reason;
        EXPECT_EQ(data.FileFrames, static_cast<std::int64_t>(samples / 4));
        EXPECT_EQ(data.Columns, 4096U);
        EXPECT_EQ(data.Slices, 1024U);
        for (const ChannelGraph& channel : data.PerChannel) {
            EXPECT_EQ(channel.Envelope.size(), 4096U);
            EXPECT_EQ(channel.Spectrum.size(), 1024U * 1025U);
            EXPECT_EQ(channel.Envelope[4095].Max, 0.0F);
            EXPECT_EQ(channel.Spectrum.back(), kSpectrumFloorDb);
        }
        EXPECT_LE(data.Bytes(), PlanGraph(2, data.FileFrames, {}).Bytes);
        bytes.push_back(data.Bytes());
    }
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST(GraphPass, PlansEachWindowSizeOnceAndSharesItAcrossThreads) {
    const std::vector<std::uint8_t> bytes =
        WavOf(SampleCoding::Signed16, 1, 8000, SineFrames(8000, 8000, 1000.0, 0.5, 1));
    const GraphData once = ComputeGraphData(bytes, WithFft(240));
    const GraphData other = ComputeGraphData(bytes, WithFft(480));
    const std::size_t plans = graph::RealFft::PlansMade();
    std::vector<GraphData> results(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back(
            [&, i] { results[i] = ComputeGraphData(bytes, WithFft(i % 2 == 0 ? 240 : 480)); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(graph::RealFft::PlansMade(), plans);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const GraphData& expected = i % 2 == 0 ? once : other;
        EXPECT_EQ(results[i].PerChannel[0].Spectrum, expected.PerChannel[0].Spectrum) << i;
    }
}

} // namespace
} // namespace pelarion
