#include "qc/loudness_meter.h"

#include "qc/k_weighting_kernel.h"
#include "reference_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace pelarion {
namespace {

using test::AppendNoise;
using test::AppendSine;
using test::Signal;
using test::Silence;

TEST(LoudnessMeter, KWeightingAt48kHzIsThePublishedFilter) {
    const KWeighting k = KWeightingFor(48000.0);
    constexpr double kTolerance = 1e-9;
    EXPECT_NEAR(k.Shelf.B0, 1.53512485958697, kTolerance);
    EXPECT_NEAR(k.Shelf.B1, -2.69169618940638, kTolerance);
    EXPECT_NEAR(k.Shelf.B2, 1.19839281085285, kTolerance);
    EXPECT_NEAR(k.Shelf.A1, -1.69065929318241, kTolerance);
    EXPECT_NEAR(k.Shelf.A2, 0.73248077421585, kTolerance);
    EXPECT_EQ(k.HighPass.B0, 1.0);
    EXPECT_EQ(k.HighPass.B1, -2.0);
    EXPECT_EQ(k.HighPass.B2, 1.0);
    EXPECT_NEAR(k.HighPass.A1, -1.99004745483398, kTolerance);
    EXPECT_NEAR(k.HighPass.A2, 0.99007225036621, kTolerance);
}

// Every kernel against the plain loop, one channel at a time, over pieces that carry the state on: the
// fused multiply-adds round differently, but only in the last bits.
TEST(LoudnessMeter, KWeightingKernelsAgreeWithThePlainLoop) {
    Signal signal = Silence(44100.0, 2);
    AppendNoise(signal, -6.0, 1.0, 4);
    AppendSine(signal, 60.0, -1.0, 0.5);
    const KWeighting k = KWeightingFor(signal.Rate);
    for (const SampleKernel kernel : SupportedKernels()) {
        SCOPED_TRACE(KernelName(kernel));
        KWeightingState z[2] = {};
        KWeightingState zr[2] = {};
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{30000}}) {
            const std::size_t n = at == 30000 ? signal.Frames() - at : 7 + at;
            const std::vector<const float*> x = signal.Pointers(at);
            KWeightingState* state[2] = {&z[0], &z[1]};
            double sums[2] = {};
            KWeightPair(kernel, k, x.data(), n, state, sums);
            for (std::size_t c = 0; c < 2; ++c) {
                const double expected = KWeightReference(k, x[c], n, zr[c]);
                EXPECT_NEAR(sums[c], expected, 1e-12 * expected) << at;
                for (std::size_t i = 0; i < 4; ++i) {
                    EXPECT_NEAR(z[c][i], zr[c][i], 1e-12) << at;
                }
            }
        }
    }
}

TEST(LoudnessMeter, WeightsFollowTheMaskElseTheUsualOrder) {
    struct Row {
        const char* Name;
        std::size_t Channels;
        std::uint32_t Mask;
        std::vector<double> Weights;
    };
    const Row rows[] = {
        {"mono", 1, 0, {1.0}},
        {"stereo", 2, 0, {1.0, 1.0}},
        {"four without mask: all front", 4, 0, {1.0, 1.0, 1.0, 1.0}},
        {"5.0 in the usual order", 5, 0, {1.0, 1.0, 1.0, 0.0, 1.41}},
        {"5.1 in the usual order", 6, 0, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41}},
        {"5.1 with back surrounds", 6, 0x3f, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41}},
        {"5.1 with side surrounds", 6, 0x60f, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41}},
        {"quad: back pair", 4, 0x33, {1.0, 1.0, 1.41, 1.41}},
        {"LFE first", 2, 0x9, {1.0, 0.0}},
        {"7.1", 8, 0x63f, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41, 1.41, 1.41}},
        {"7.1 with front centres", 8, 0xff, {1.0, 1.0, 1.0, 0.0, 1.41, 1.41, 1.0, 1.0}},
        {"more channels than bits: the rest count 1.0", 4, 0x3, {1.0, 1.0, 1.0, 1.0}},
        {"surround back centre", 3, 0x103, {1.0, 1.0, 1.41}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(LoudnessWeights(row.Channels, row.Mask), row.Weights);
    }
}

// EBU Tech 3341 and 3342 cases, built as described there, at 48 kHz in stereo unless said otherwise; each
// read against the published value and against libebur128.
struct Case {
    std::string Name;
    std::function<Signal()> Build;
    double Integrated = std::nan("");
    double Range = std::nan("");
    std::vector<double> Weights = {};
};

Signal Tones(std::initializer_list<std::pair<double, double>> levelsAndSeconds, double rate = 48000.0,
             std::size_t channels = 2) {
    Signal signal = Silence(rate, channels);
    for (const auto& [dbfs, seconds] : levelsAndSeconds) {
        AppendSine(signal, 1000.0, dbfs, seconds);
    }
    return signal;
}

Signal Noise(double rate, std::size_t channels, double seconds) {
    Signal signal = Silence(rate, channels);
    AppendNoise(signal, -12.0, seconds / 2, 7);
    AppendNoise(signal, -30.0, seconds / 2, 8);
    return signal;
}

std::vector<Case> Cases() {
    return {
        {"3341 case 1: -23 dBFS",
         [] {
             return Tones({{-23, 20}});
         },
         -23.0},
        {"3341 case 2: -33 dBFS",
         [] {
             return Tones({{-33, 20}});
         },
         -33.0},
        {"3341 case 3: -36 -23 -36",
         [] {
             return Tones({{-36, 10}, {-23, 60}, {-36, 10}});
         },
         -23.0},
        {"3341 case 4: -72 -36 -23 -36 -72",
         [] {
             return Tones({{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}});
         },
         -23.0},
        {"3341 case 5: -26 -20 -26",
         [] {
             return Tones({{-26, 20}, {-20, 20.1}, {-26, 20}});
         },
         -23.0},
        {"3341 at 44.1 kHz",
         [] {
             return Tones({{-23, 20}}, 44100.0);
         },
         -23.0},
        {"3342 case 1: -20 -30",
         [] {
             return Tones({{-20, 20}, {-30, 20}});
         },
         std::nan(""), 10.0},
        {"3342 case 2: -20 -15",
         [] {
             return Tones({{-20, 20}, {-15, 20}});
         },
         std::nan(""), 5.0},
        {"3342 case 3: -40 -20",
         [] {
             return Tones({{-40, 20}, {-20, 20}});
         },
         std::nan(""), 20.0},
        {"3342 case 4: -50 -35 -20 -35 -50",
         [] {
             return Tones({{-50, 20}, {-35, 20}, {-20, 20}, {-35, 20}, {-50, 20}});
         },
         std::nan(""), 15.0},
        {"noise at 8 kHz", [] { return Noise(8000.0, 2, 20); }},
        {"noise at 22.05 kHz", [] { return Noise(22050.0, 2, 20); }},
        {"noise at 44.1 kHz", [] { return Noise(44100.0, 2, 20); }},
        {"noise at 48 kHz", [] { return Noise(48000.0, 2, 20); }},
        {"noise at 96 kHz", [] { return Noise(96000.0, 2, 20); }},
        {"noise at 192 kHz", [] { return Noise(192000.0, 2, 10); }},
        {"mono noise", [] { return Noise(48000.0, 1, 20); }},
        {"5.1 noise in the usual order", [] { return Noise(48000.0, 6, 20); }, std::nan(""), std::nan(""),
         LoudnessWeights(6, 0)},
        {"5.1 noise with side surrounds in the mask", [] { return Noise(48000.0, 6, 20); }, std::nan(""),
         std::nan(""), LoudnessWeights(6, 0x60f)},
        {"quad noise with a back pair in the mask", [] { return Noise(48000.0, 4, 20); }, std::nan(""),
         std::nan(""), LoudnessWeights(4, 0x33)},
    };
}

TEST(LoudnessMeter, AgreesWithThePublishedCasesAndLibebur128) {
    for (const Case& row : Cases()) {
        SCOPED_TRACE(row.Name);
        const Signal signal = row.Build();
        const std::vector<double> weights =
            row.Weights.empty() ? LoudnessWeights(signal.Channels.size(), 0) : row.Weights;
        const LoudnessFigures ours = test::LoudnessOf(signal, weights);
        const LoudnessFigures theirs = test::ReferenceOf(signal, weights, false).Loudness;
        constexpr double kAgreement = 0.05;
        EXPECT_NEAR(ours.IntegratedLufs, theirs.IntegratedLufs, kAgreement);
        EXPECT_NEAR(ours.MaxMomentaryLufs, theirs.MaxMomentaryLufs, kAgreement);
        EXPECT_NEAR(ours.MaxShortTermLufs, theirs.MaxShortTermLufs, kAgreement);
        EXPECT_NEAR(ours.LoudnessRangeLu, theirs.LoudnessRangeLu, kAgreement);
        if (!std::isnan(row.Integrated)) {
            EXPECT_NEAR(ours.IntegratedLufs, row.Integrated, 0.1);
        }
        if (!std::isnan(row.Range)) {
            EXPECT_NEAR(ours.LoudnessRangeLu, row.Range, 1.0);
        }
    }
}

TEST(LoudnessMeter, PiecesOfAnySizeGiveTheFiguresOfOnePiece) {
    const Signal signal = Noise(44100.0, 2, 8);
    const LoudnessFigures whole = test::LoudnessOf(signal, {1.0, 1.0});
    LoudnessMeter meter(2, signal.Rate, {1.0, 1.0});
    std::size_t at = 0;
    for (std::size_t piece = 1; at < signal.Frames(); piece = piece * 3 + 1) {
        const std::size_t n = std::min(piece % 9001, signal.Frames() - at);
        meter.Add(signal.Pointers(at).data(), n);
        at += n;
    }
    const LoudnessFigures pieces = meter.Figures();
    EXPECT_DOUBLE_EQ(pieces.IntegratedLufs, whole.IntegratedLufs);
    EXPECT_DOUBLE_EQ(pieces.LoudnessRangeLu, whole.LoudnessRangeLu);
    EXPECT_DOUBLE_EQ(pieces.MaxMomentaryLufs, whole.MaxMomentaryLufs);
}

TEST(LoudnessMeter, TwoHalvesWarmedUpMergeIntoTheWhole) {
    const Signal signal = Noise(48000.0, 2, 12);
    LoudnessMeter first(2, signal.Rate, {1.0, 1.0});
    const std::size_t split = 50 * first.StepFrames();
    const std::size_t warm = 24000;
    first.Add(signal.Pointers().data(), split);
    LoudnessMeter later(2, signal.Rate, {1.0, 1.0});
    later.WarmUp(signal.Pointers(split - warm).data(), warm);
    later.Add(signal.Pointers(split).data(), signal.Frames() - split);
    first.Merge(later);

    LoudnessMeter whole(2, signal.Rate, {1.0, 1.0});
    whole.Add(signal.Pointers().data(), signal.Frames());
    const LoudnessCurve a = first.Curve();
    const LoudnessCurve b = whole.Curve();
    ASSERT_EQ(a.Momentary.size(), b.Momentary.size());
    for (std::size_t i = 3; i < a.Momentary.size(); ++i) {
        EXPECT_NEAR(a.Momentary[i], b.Momentary[i], 1e-4) << i;
    }
    EXPECT_NEAR(first.Figures().IntegratedLufs, whole.Figures().IntegratedLufs, 1e-9);
}

TEST(LoudnessMeter, CurveHasAValuePerStepNaNUntilTheWindowIsFull) {
    Signal signal = Silence(8000.0, 1);
    AppendSine(signal, 1000.0, 0.0, 1.0);
    signal.Channels[0].resize(signal.Frames() + 23999, 0.0f); // 3.999 s in all: 39 whole steps
    LoudnessMeter meter(1, signal.Rate, {1.0});
    meter.Add(signal.Pointers().data(), signal.Frames());
    const LoudnessCurve curve = meter.Curve();
    EXPECT_EQ(curve.StepSeconds, 0.1);
    ASSERT_EQ(curve.Momentary.size(), 39u);
    ASSERT_EQ(curve.ShortTerm.size(), 39u);
    EXPECT_TRUE(std::isnan(curve.Momentary[2]));
    EXPECT_FALSE(std::isnan(curve.Momentary[3]));
    EXPECT_TRUE(std::isnan(curve.ShortTerm[28]));
    EXPECT_FALSE(std::isnan(curve.ShortTerm[29]));
    // 400 ms after the tone, the momentary window holds only digital silence.
    EXPECT_EQ(curve.Momentary[38], -std::numeric_limits<float>::infinity());
}

TEST(LoudnessMeter, SilenceAndShortSignalsHaveNoLoudness) {
    struct Row {
        const char* Name;
        double Seconds;
        double Dbfs;
        double Rate = 48000.0;
    };
    const Row rows[] = {
        {"nothing", 0.0, 0.0},
        {"digital silence", 1.0, -std::numeric_limits<double>::infinity()},
        {"shorter than a momentary window", 0.399, 0.0},
        {"below the absolute gate", 1.0, -75.0},
        // The K-weighting's shelf (1.68 kHz) lies above the Nyquist frequency.
        {"a rate too low for the K-weighting", 10.0, 0.0, 3000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        Signal signal = Silence(row.Rate, 1);
        AppendSine(signal, 1000.0, row.Dbfs, row.Seconds);
        const LoudnessFigures figures = test::LoudnessOf(signal, {1.0});
        EXPECT_EQ(figures.IntegratedLufs, kNoLevel);
        EXPECT_EQ(figures.LoudnessRangeLu, 0.0);
        EXPECT_EQ(figures.MaxShortTermLufs, kNoLevel);
    }
}

TEST(LoudnessMeter, StepIsAHundredMillisecondsRoundedHalfUp) {
    struct Row {
        double Rate;
        std::size_t Frames;
    };
    for (const Row row :
         {Row{48000.0, 4800}, Row{44100.0, 4410}, Row{11025.0, 1103}, Row{8000.0, 800}, Row{5.0, 1}}) {
        SCOPED_TRACE(row.Rate);
        EXPECT_EQ(LoudnessMeter(1, row.Rate, {1.0}).StepFrames(), row.Frames);
    }
}

} // namespace
} // namespace pelarion
