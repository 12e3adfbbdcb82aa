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
        for (const int factor : {0, 1, 2, 4, 8, 23}) {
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
    // How far the meter may read from libebur128, in dB. libebur128's interpolator falls off above about
    // 0.4 of the rate, so that content near the Nyquist frequency (noise up to it, a square's harmonics, a
    // sine that starts at full level) reads up to 0.3 dB lower there than in the meter, whose reading is
    // the nearer to the band-limited signal's peak.
    double Tolerance = 0.1;
};

Signal Sine(double rate, double hz, double dbfs, double phase, double seconds = 1.0) {
    Signal signal = Silence(rate, 2);
    AppendSine(signal, hz, dbfs, seconds, phase);
    return signal;
}

// Noise of many sines at random frequencies up to top (a fraction of the rate) and random phases. White
// noise is left out: the interpolators differ near the Nyquist frequency, where libebur128 reads white
// noise's peaks 0.2 to 0.5 dB below the meter.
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
        // The sine starts at full level: the band-limited signal overshoots at the start (-0.30 dBTP);
        // the meter reads -0.86, libebur128 -1.00.
        {"48k: 19 kHz, from its first sample", [] { return Sine(48000, 19000, -1, 0.1); }, std::nan(""),
         0.15},
        // Where the annex's example filter reads 0.12 dB above libebur128 (its passband ripple).
        {"44.1k: 5 kHz", [] { return Sine(44100, 5000, -3, 0.7); }, std::nan("")},
        {"48k: noise up to 21.6 kHz", [] { return Noise(48000); }, std::nan(""), 0.3},
        {"44.1k: noise up to 19.8 kHz", [] { return Noise(44100); }, std::nan(""), 0.3},
        {"48k: a full-scale square",
         [] {
             Signal s = Silence(48000, 2);
             for (auto& c : s.Channels) {
                 for (int i = 0; i < 48000; ++i) {
                     c.push_back((i / 24) % 2 == 0 ? 1.0f : -1.0f);
                 }
             }
             return s;
         },
         // The band-limited peak of the repeating square: its samples interpolated through the FFT.
         2.165, 0.15},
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

// Sines whose every crest and trough falls at the same fraction of a sample, so that the samples lie below
// the peak and the reading is known: the sine's level where an oversampled point meets a crest, else the
// level at the point nearest a crest. Faded in and out over 2000 samples, so that no step starts it. The
// annex's example filter read 0.16 to 0.18 dB over the peak at a tenth of the rate, and 0.3 dB under it at
// a third; the meter's is within 0.04 dB of it up to 0.43 of the rate.
TEST(TruePeak, ReadsASinesPeakBetweenTheSamples) {
    struct Row {
        const char* Name;
        double Rate;
        double Fraction; // of the rate
        double Offset;   // of a crest after a sample, in samples
        // How far below the grid's reading the meter may read, in dB: 0.04, and more at 0.45 of the rate,
        // where the phase halfway between samples passes 0.65 dB low and the samples set the reading.
        double Below = 0.04;
    };
    const Row rows[] = {
        {"48k: 1/20 of the rate, crests halfway", 48000, 1.0 / 20, 0.5},
        {"44.1k: 1/10, crests halfway", 44100, 1.0 / 10, 0.5},
        {"48k: 1/10, crests a quarter after", 48000, 1.0 / 10, 0.25},
        {"44.1k: 1/5, a quarter after", 44100, 1.0 / 5, 0.25},
        {"48k: 1/4, halfway (samples 3 dB below)", 48000, 1.0 / 4, 0.5},
        {"44.1k: 1/4, a quarter after", 44100, 1.0 / 4, 0.25},
        {"48k: 1/3, a quarter after", 48000, 1.0 / 3, 0.25},
        {"44.1k: 3/8, a quarter after", 44100, 3.0 / 8, 0.25},
        {"48k: 0.45, 1/18 after (samples 0.1 dB below)", 48000, 0.45, 1.0 / 18, 0.11},
        {"22.05k (8x): 1/3, a quarter after", 22050, 1.0 / 3, 0.25},
        {"8k (23x): 1/10, 0.3 after", 8000, 1.0 / 10, 0.3},
        {"96k (2x): 1/4, halfway", 96000, 1.0 / 4, 0.5},
    };
    const double amplitude = 0.5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const double w = 2 * std::numbers::pi * row.Fraction;
        const auto frames = static_cast<std::size_t>(row.Rate);
        Signal signal = Silence(row.Rate, 1);
        for (std::size_t i = 0; i < frames; ++i) {
            const double edge = std::min(1.0, static_cast<double>(std::min(i, frames - 1 - i)) / 2000.0);
            const double fade = 0.5 - 0.5 * std::cos(std::numbers::pi * edge);
            signal.Channels[0].push_back(static_cast<float>(
                amplitude * fade *
                std::sin(w * (static_cast<double>(i) - row.Offset) + std::numbers::pi / 2)));
        }
        // The crests and troughs come every half period: the one nearest an oversampled point sets the
        // reading.
        const double factor = TruePeakOversampling(row.Rate);
        double nearest = 0.5;
        for (int m = 0; m < 400; ++m) {
            const double at = (row.Offset + m / (2 * row.Fraction)) * factor;
            nearest = std::min(nearest, std::abs(at - std::round(at)) / factor);
        }
        const double expected = 20 * std::log10(amplitude * std::cos(w * nearest));
        const double read = 20 * std::log10(test::TruePeaksOf(signal)[0]);
        EXPECT_LE(read, expected + 0.04);
        EXPECT_GE(read, expected - row.Below);
        float samplePeak = 0.0f;
        for (const float v : signal.Channels[0]) {
            samplePeak = std::max(samplePeak, std::abs(v));
        }
        EXPECT_LT(20 * std::log10(samplePeak), expected - 0.1) << "the samples alone would read the peak";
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
