#include "qc/quality_pass.h"

#include "format/wav_format.h"
#include "io/data_file.h"
#include "qc/loudness_meter.h"
#include "qc/true_peak.h"
#include "reference_meter.h"
#include "run/thread_budget.h"
#include "wav_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

namespace pelarion {
namespace {

using test::PutLE;
using test::Signal;
using test::WavBuilder;

// 16-bit samples of signal, interleaved.
std::vector<std::int16_t> Pcm16(const Signal& signal) {
    std::vector<std::int16_t> values;
    for (std::size_t i = 0; i < signal.Frames(); ++i) {
        for (const auto& channel : signal.Channels) {
            values.push_back(static_cast<std::int16_t>(std::lround(channel[i] * 32767.0f)));
        }
    }
    return values;
}

// The signal as the 16-bit file holds it, in fractions of full scale.
Signal AsStored(const Signal& signal) {
    Signal stored = signal;
    for (auto& channel : stored.Channels) {
        for (float& v : channel) {
            v = static_cast<float>(std::lround(v * 32767.0f)) / 32768.0f;
        }
    }
    return stored;
}

FileQuality Measure(const std::vector<std::uint8_t>& bytes, const QualityOptions& options = {},
                    const QualityRun& run = {}) {
    DataFile file;
    file.OpenMemory(bytes);
    const WavFormat format = ReadWavFormat(file);
    return MeasureQuality(file, format, options, run);
}

Signal Programme(double rate, std::size_t channels, double seconds) {
    Signal signal = test::Silence(rate, channels);
    test::AppendNoise(signal, -20.0, seconds / 2, 5);
    test::AppendSine(signal, 1000.0, -6.0, seconds / 2, 0.4);
    return signal;
}

TEST(QualityPass, FillsTheMetersFiguresOfTheFile) {
    const Signal signal = Programme(48000.0, 2, 6.0);
    WavBuilder wav;
    wav.SampleRate = 48000;
    wav.Samples16(Pcm16(signal));
    QualityOptions options;
    options.KeepCurve = true;
    const FileQuality quality = Measure(wav.Bytes(), options);

    const Signal stored = AsStored(signal);
    const LoudnessFigures loudness = test::LoudnessOf(stored, {1.0, 1.0});
    const std::vector<double> peaks = test::TruePeaksOf(stored);
    EXPECT_TRUE(quality.Measured);
    EXPECT_DOUBLE_EQ(quality.IntegratedLufs, loudness.IntegratedLufs);
    EXPECT_DOUBLE_EQ(quality.LoudnessRangeLu, loudness.LoudnessRangeLu);
    EXPECT_DOUBLE_EQ(quality.MaxMomentaryLufs, loudness.MaxMomentaryLufs);
    EXPECT_DOUBLE_EQ(quality.MaxShortTermLufs, loudness.MaxShortTermLufs);
    EXPECT_EQ(quality.Oversampling, 4);
    ASSERT_EQ(quality.Channels.size(), 2u);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_DOUBLE_EQ(quality.Channels[c].TruePeakDbtp, 20.0 * std::log10(peaks[c]));
        EXPECT_EQ(quality.Channels[c].StoredBits, 16);
    }
    EXPECT_EQ(quality.Curve.Momentary.size(), 60u);
    EXPECT_EQ(quality.Curve.ShortTerm.size(), 60u);

    // The loudness alone: the same loudness and curve, and nothing else.
    options.LoudnessOnly = true;
    const FileQuality alone = Measure(wav.Bytes(), options);
    EXPECT_TRUE(alone.Measured);
    EXPECT_EQ(alone.IntegratedLufs, quality.IntegratedLufs);
    EXPECT_EQ(alone.LoudnessRangeLu, quality.LoudnessRangeLu);
    ASSERT_EQ(alone.Curve.ShortTerm.size(), quality.Curve.ShortTerm.size());
    for (std::size_t i = 0; i < alone.Curve.ShortTerm.size(); ++i) { // NaN before the first 3 s
        EXPECT_EQ(std::bit_cast<std::uint64_t>(static_cast<double>(alone.Curve.ShortTerm[i])),
                  std::bit_cast<std::uint64_t>(static_cast<double>(quality.Curve.ShortTerm[i])));
    }
    EXPECT_TRUE(alone.Channels.empty());
}

TEST(QualityPass, WithoutCurveKeepsNone) {
    WavBuilder wav;
    wav.Samples16(Pcm16(Programme(44100.0, 2, 1.0)));
    const FileQuality quality = Measure(wav.Bytes());
    EXPECT_TRUE(quality.Measured);
    EXPECT_TRUE(quality.Curve.Momentary.empty());
}

// An extensible 24-bit file: the channel mask sets the weights; samples as fractions of 2^23.
TEST(QualityPass, ReadsTheChannelMaskOfAnExtensibleFile) {
    const Signal signal = Programme(48000.0, 4, 4.0);
    WavBuilder wav;
    wav.FormatTag = -2;
    wav.FmtChunkLen = 40;
    wav.Channels = 4;
    wav.SampleRate = 48000;
    wav.BitsPerSample = 24;
    PutLE(wav.FmtExtra, 22, 2);
    PutLE(wav.FmtExtra, 24, 2);
    PutLE(wav.FmtExtra, 0x33, 4); // front pair, back pair
    PutLE(wav.FmtExtra, 1, 2);    // PCM
    const std::uint8_t guidRest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    wav.FmtExtra.insert(wav.FmtExtra.end(), std::begin(guidRest), std::end(guidRest));
    Signal stored = signal;
    for (std::size_t i = 0; i < signal.Frames(); ++i) {
        for (auto& channel : stored.Channels) {
            const auto v = static_cast<std::int32_t>(std::lround(channel[i] * 8388607.0f));
            PutLE(wav.Samples, static_cast<std::uint32_t>(v), 3);
            channel[i] = static_cast<float>(v) / 8388608.0f;
        }
    }
    const FileQuality quality = Measure(wav.Bytes());
    EXPECT_TRUE(quality.Measured);
    EXPECT_DOUBLE_EQ(quality.IntegratedLufs,
                     test::LoudnessOf(stored, LoudnessWeights(4, 0x33)).IntegratedLufs);
    EXPECT_NE(quality.IntegratedLufs, test::LoudnessOf(stored, LoudnessWeights(4, 0)).IntegratedLufs);
    ASSERT_EQ(quality.Channels.size(), 4u);
    EXPECT_EQ(quality.Channels[0].StoredBits, 24);
}

// A float sample that is not a number, or infinite, is left out of the loudness as a silent sample would be,
// rather than spoiling the filters for the rest of the file; an infinite one makes that channel's true
// peak infinite, which the profiles name.
TEST(QualityPass, FloatSamplesThatAreNotFiniteSpoilNothingAfterThem) {
    const Signal signal = Programme(48000.0, 2, 4.0);
    const auto floatFile = [&](float first, float second) {
        WavBuilder wav;
        wav.FormatTag = 3;
        wav.SampleRate = 48000;
        wav.BitsPerSample = 32;
        for (std::size_t i = 0; i < signal.Frames(); ++i) {
            for (std::size_t c = 0; c < 2; ++c) {
                const float v = i == 1000 ? (c == 0 ? first : second) : signal.Channels[c][i];
                PutLE(wav.Samples, std::bit_cast<std::uint32_t>(v), 4);
            }
        }
        return Measure(wav.Bytes());
    };
    const FileQuality zeros = floatFile(0.0F, 0.0F);
    const FileQuality odd = floatFile(NAN, INFINITY);
    ASSERT_TRUE(std::isfinite(zeros.IntegratedLufs));
    EXPECT_DOUBLE_EQ(odd.IntegratedLufs, zeros.IntegratedLufs);
    EXPECT_DOUBLE_EQ(odd.LoudnessRangeLu, zeros.LoudnessRangeLu);
    EXPECT_DOUBLE_EQ(odd.Channels[0].TruePeakDbtp, zeros.Channels[0].TruePeakDbtp); // NaN: no level
    EXPECT_EQ(odd.Channels[1].TruePeakDbtp, std::numeric_limits<double>::infinity());
}

// Large enough for two threads: with a place free the halves are measured apart and merged; without, in
// one pass. Both give the same figures.
TEST(QualityPass, TwoThreadsGiveTheFiguresOfOne) {
    const Signal signal = Programme(44100.0, 2, 60.0); // 10 MiB
    WavBuilder wav;
    wav.Samples16(Pcm16(signal));
    const std::vector<std::uint8_t> bytes = wav.Bytes();
    ThreadBudget two(2);
    ThreadBudget none(1);
    none.Acquire();
    QualityOptions options;
    options.KeepCurve = true;
    const FileQuality split = Measure(bytes, options, {nullptr, &two});
    const FileQuality single = Measure(bytes, options, {nullptr, &none});
    none.Release();
    ASSERT_TRUE(split.Measured);
    ASSERT_TRUE(single.Measured);
    EXPECT_NEAR(split.IntegratedLufs, single.IntegratedLufs, 1e-9);
    EXPECT_NEAR(split.LoudnessRangeLu, single.LoudnessRangeLu, 1e-9);
    EXPECT_NEAR(split.MaxMomentaryLufs, single.MaxMomentaryLufs, 1e-9);
    EXPECT_NEAR(split.MaxShortTermLufs, single.MaxShortTermLufs, 1e-9);
    ASSERT_EQ(split.Curve.Momentary.size(), single.Curve.Momentary.size());
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(split.Channels[c].TruePeakDbtp, single.Channels[c].TruePeakDbtp);
    }
}

// Big-endian samples come through the decoder: the same figures as the same samples stored plainly.
TEST(QualityPass, DecodedSamplesGiveTheFiguresOfRawOnes) {
    const std::vector<std::int16_t> pcm = Pcm16(Programme(44100.0, 2, 4.0));
    WavBuilder plain;
    plain.Samples16(pcm);
    WavBuilder rifx;
    rifx.RiffTag = "RIFX";
    rifx.BigEndian = true;
    rifx.Samples16(pcm);
    const FileQuality a = Measure(plain.Bytes());
    const FileQuality b = Measure(rifx.Bytes());
    ASSERT_TRUE(b.Measured);
    EXPECT_NEAR(b.IntegratedLufs, a.IntegratedLufs, 1e-9);
    EXPECT_NEAR(b.MaxShortTermLufs, a.MaxShortTermLufs, 1e-9);
    ASSERT_EQ(b.Channels.size(), 2u);
    EXPECT_EQ(b.Channels[1].TruePeakDbtp, a.Channels[1].TruePeakDbtp);
}

TEST(QualityPass, CancelledOrEmptyIsNotMeasured) {
    WavBuilder wav;
    wav.Samples16(Pcm16(Programme(44100.0, 2, 2.0)));
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(Measure(wav.Bytes(), {}, {&cancel, nullptr}).Measured);

    WavBuilder empty;
    const FileQuality quality = Measure(empty.Bytes());
    EXPECT_TRUE(quality.Measured);
    EXPECT_EQ(quality.IntegratedLufs, kNoLevel);
    for (const ChannelQuality& channel : quality.Channels) {
        EXPECT_EQ(channel.TruePeakDbtp, kNoLevel);
    }
}

} // namespace
} // namespace pelarion
