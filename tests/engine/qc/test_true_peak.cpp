#include "qc/true_peak.h"

#include "qc/true_peak_kernel.h"
#include "reference_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace pelarion {
namespace {

using test::AppendNoise;
using test::AppendSine;
using test::Signal;
using test::Silence;

TEST(TruePeak, OversamplingReachesAtLeast176kHz) {
    struct Row {
        double Rate;
        int Factor;
    };
    const Row rows[] = {{8000.0, 23},  {11025.0, 16}, {22050.0, 8}, {32000.0, 6},  {44100.0, 4},
                        {48000.0, 4},  {88200.0, 2},  {96000.0, 2}, {176400.0, 1}, {192000.0, 1},
                        {384000.0, 1}, {1.0, 32},     {0.0, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Rate);
        EXPECT_EQ(TruePeakOversampling(row.Rate), row.Factor);
    }
}

// Every kernel against the plain double loop: random samples and taps, lengths around the vectors' widths,
// both lengths of phase.
TEST(TruePeak, KernelsAgreeWithThePlainLoop) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(kDesignedTaps - 1 + 1000);
    for (float& v : samples) {
        v = uniform(random);
    }
    for (const std::size_t taps : {kAnnexTaps, kDesignedTaps}) {
        for (const int factor : {1, 2, 4, 8, 23}) {
            std::vector<float> h(static_cast<std::size_t>(factor) * taps);
            for (float& v : h) {
                v = uniform(random) * 0.3f;
            }
            for (const std::size_t n : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 977u}) {
                const float* x = samples.data() + kDesignedTaps - 1;
                const double expected = TruePeakReference(x, n, h.data(), factor, taps);
                for (const SampleKernel kernel : SupportedKernels()) {
                    SCOPED_TRACE(std::string(KernelName(kernel)) + " taps " + std::to_string(taps) +
                                 " factor " + std::to_string(factor) + " n " + std::to_string(n));
                    EXPECT_NEAR(TruePeakOfBlock(kernel, x, n, h.data(), factor, taps), expected,
                                1e-5 * (1.0 + expected));
                }
            }
        }
    }
}

// Signals whose peaks fall between the samples, at 44.1 and 48 kHz (where both meters oversample 4x) and
// at the other rates.
struct Case {
    std::string Name;
    std::function<Signal()> Build;
    // The true peak in dBTP where it is known from the signal, else NaN.
    double Expected = std::nan("");
    // How far the annex's interpolator may read from libebur128's, in dB: its 12 taps a phase leave a
    // ripple in the passband (phase 1 passes 5 kHz at 44.1 kHz with a gain of 1.013, +0.12 dB, and 19 kHz
    // at 48 kHz with +0.17 dB), where libebur128's longer filter reads the sine's peak exactly.
    double Tolerance = 0.1;
};

Signal Sine(double rate, double hz, double dbfs, double phase, double seconds = 1.0) {
    Signal signal = Silence(rate, 2);
    AppendSine(signal, hz, dbfs, seconds, phase);
    return signal;
}

// Noise of many sines at random frequencies up to top (a fraction of the rate) and random phases. White
// noise is left out: the interpolators differ near the Nyquist frequency, where libebur128's and the
// annex's read white noise's peaks 0.3 to 0.6 dB apart.
Signal Noise(double rate, double top = 0.45) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Signal signal = Silence(rate, 2);
    for (auto& channel : signal.Channels) {
        channel.assign(static_cast<std::size_t>(rate), 0.0f);
        for (int s = 0; s < 40; ++s) {
            const double hz = 20.0 + uniform(random) * (top * rate - 20.0);
            const double phase = uniform(random) * 2 * std::numbers::pi;
            for (std::size_t i = 0; i < channel.size(); ++i) {
                channel[i] += static_cast<float>(
                    0.04 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
            }
        }
    }
    return signal;
}

std::vector<Case> Cases() {
    const double quarter = std::numbers::pi / 4;
    return {
        {"48k: a quarter of the rate, samples at 45 degrees", [=] { return Sine(48000, 12000, -6, quarter); },
         -6.0},
        {"44.1k: a quarter of the rate, samples at 45 degrees",
         [=] { return Sine(44100, 11025, -6, quarter); }, -6.0},
        {"48k: 997 Hz at 0 dBFS", [] { return Sine(48000, 997, 0, 0.3); }, 0.0},
        {"44.1k: 1 kHz", [] { return Sine(44100, 1000, -3, 0.7); }, -3.0},
        {"48k: noise up to 4.8 kHz", [] { return Noise(48000, 0.1); }},
        {"44.1k: noise up to 4.4 kHz", [] { return Noise(44100, 0.1); }},
        {"48k: 19 kHz, in the ripple", [] { return Sine(48000, 19000, -1, 0.1); }, std::nan(""), 0.3},
        {"44.1k: 5 kHz, in the ripple", [] { return Sine(44100, 5000, -3, 0.7); }, std::nan(""), 0.15},
        {"48k: noise up to 21.6 kHz, in the ripple", [] { return Noise(48000); }, std::nan(""), 0.3},
        {"44.1k: noise up to 19.8 kHz, in the ripple", [] { return Noise(44100); }, std::nan(""), 0.3},
        {"48k: a full-scale square",
         [] {
             Signal s = Silence(48000, 2);
             for (auto& c : s.Channels) {
                 for (int i = 0; i < 48000; ++i) {
                     c.push_back((i / 24) % 2 == 0 ? 1.0f : -1.0f);
                 }
             }
             return s;
         }},
    };
}

TEST(TruePeak, AgreesWithLibebur128At44And48kHz) {
    for (const Case& row : Cases()) {
        SCOPED_TRACE(row.Name);
        const Signal signal = row.Build();
        const std::vector<double> ours = test::TruePeaksOf(signal);
        const std::vector<double> theirs = test::ReferenceOf(signal, {1.0, 1.0}, true).TruePeaks;
        ASSERT_EQ(ours.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_NEAR(20 * std::log10(ours[c]), 20 * std::log10(theirs[c]), row.Tolerance);
            if (!std::isnan(row.Expected)) {
                EXPECT_NEAR(20 * std::log10(ours[c]), row.Expected, 0.2);
            }
        }
    }
}

// Where the factors differ from libebur128's (4x below 88.2 kHz, 2x below 192 kHz), the difference is only
// printed: the higher factor finds peaks the lower one misses.
TEST(TruePeak, AtOtherRatesFindsTheSinesPeak) {
    for (const double rate : {8000.0, 22050.0, 32000.0, 96000.0, 192000.0}) {
        SCOPED_TRACE(rate);
        // A quarter of the rate: at 45 degrees the samples lie 3 dB below the peak.
        const Signal sine = Sine(rate, rate / 4, -6, std::numbers::pi / 4);
        const double ours = 20 * std::log10(test::TruePeaksOf(sine)[0]);
        const double theirs = 20 * std::log10(test::ReferenceOf(sine, {1.0, 1.0}, true).TruePeaks[0]);
        const Signal noise = Noise(rate);
        const double oursNoise = 20 * std::log10(test::TruePeaksOf(noise)[0]);
        const double theirsNoise = 20 * std::log10(test::ReferenceOf(noise, {1.0, 1.0}, true).TruePeaks[0]);
        std::printf("rate %.0f: sine ours %.3f libebur128 %.3f; noise ours %.3f libebur128 %.3f dBTP\n", rate,
                    ours, theirs, oursNoise, theirsNoise);
        if (rate < 176400.0) {
            EXPECT_NEAR(ours, -6.0, 0.3);
        }
    }
}

TEST(TruePeak, NeverBelowTheSamplePeakAndPiecesChangeNothing) {
    Signal signal = Noise(48000);
    AppendSine(signal, 3000, -1, 0.5);
    TruePeakMeter pieces(2, signal.Rate);
    for (std::size_t at = 0, n = 1; at < signal.Frames(); at += n, n = n * 2 + 1) {
        n = std::min(n, signal.Frames() - at);
        pieces.Add(signal.Pointers(at).data(), n);
    }
    const std::vector<double> whole = test::TruePeaksOf(signal);
    EXPECT_EQ(pieces.Peaks(), whole);
    for (std::size_t c = 0; c < 2; ++c) {
        float samplePeak = 0.0f;
        for (const float v : signal.Channels[c]) {
            samplePeak = std::max(samplePeak, std::abs(v));
        }
        EXPECT_GE(whole[c], samplePeak);
    }
    // A single full-scale sample in digital silence: the interpolator reads it below 1.0, the meter not.
    std::vector<float> click(100, 0.0f);
    click[50] = -1.0f;
    const float* channels[] = {click.data()};
    TruePeakMeter one(1, 48000.0);
    one.Add(channels, click.size());
    EXPECT_GE(one.Peaks()[0], 1.0);
}

TEST(TruePeak, WarmedUpHalvesMergeIntoTheWhole) {
    const Signal signal = Noise(44100);
    const std::size_t split = 30011;
    TruePeakMeter first(2, signal.Rate);
    first.Add(signal.Pointers().data(), split);
    TruePeakMeter later(2, signal.Rate);
    later.WarmUp(signal.Pointers(split - 100).data(), 100);
    later.Add(signal.Pointers(split).data(), signal.Frames() - split);
    first.Merge(later);
    EXPECT_EQ(first.Peaks(), test::TruePeaksOf(signal));
}

} // namespace
} // namespace pelarion
