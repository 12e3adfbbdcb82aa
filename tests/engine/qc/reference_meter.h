#pragma once

// Signals built in code, and libebur128's figures of them: the yardstick for the loudness and true-peak
// meters.
#include "qc/loudness_meter.h"
#include "qc/true_peak.h"

#include <ebur128.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace pelarion::test {

// Planar samples, one vector per channel.
struct Signal {
    double Rate = 48000.0;
    std::vector<std::vector<float>> Channels;

    std::size_t Frames() const { return Channels.empty() ? 0 : Channels.front().size(); }
    std::vector<const float*> Pointers(std::size_t from = 0) const {
        std::vector<const float*> p;
        for (const auto& c : Channels) {
            p.push_back(c.data() + from);
        }
        return p;
    }
};

inline double FromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

// A sine of peak level dbfs (in every channel alike) for seconds, appended to signal.
inline void AppendSine(Signal& signal, double hz, double dbfs, double seconds, double phase = 0.0) {
    const auto frames = static_cast<std::size_t>(std::llround(seconds * signal.Rate));
    for (auto& channel : signal.Channels) {
        const std::size_t start = channel.size();
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(start + i) / signal.Rate;
            channel.push_back(
                static_cast<float>(FromDb(dbfs) * std::sin(2.0 * std::numbers::pi * hz * t + phase)));
        }
    }
}

// Uniform white noise of peak level dbfs, independent in every channel.
inline void AppendNoise(Signal& signal, double dbfs, double seconds, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const auto frames = static_cast<std::size_t>(std::llround(seconds * signal.Rate));
    for (auto& channel : signal.Channels) {
        for (std::size_t i = 0; i < frames; ++i) {
            channel.push_back(static_cast<float>(FromDb(dbfs) * uniform(random)));
        }
    }
}

inline Signal Silence(double rate, std::size_t channels) {
    Signal signal;
    signal.Rate = rate;
    signal.Channels.resize(channels);
    return signal;
}

// What libebur128 reads: the figures of LoudnessFigures, the maxima taken after every 100 ms, and the true
// peak per channel.
struct Reference {
    LoudnessFigures Loudness;
    std::vector<double> TruePeaks;
};

inline Reference ReferenceOf(const Signal& signal, const std::vector<double>& weights, bool truePeak) {
    const auto channels = static_cast<unsigned>(signal.Channels.size());
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S |
                     (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(channels, static_cast<unsigned long>(signal.Rate), mode),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    // The same weight for each channel: 1.0 as left, 1.41 as a surround, 0 unused.
    for (unsigned c = 0; c < channels; ++c) {
        const double w = weights[c];
        ebur128_set_channel(state.get(), c,
                            w == 0.0  ? EBUR128_UNUSED
                            : w > 1.0 ? EBUR128_LEFT_SURROUND
                                      : EBUR128_LEFT);
    }
    const std::size_t step = static_cast<std::size_t>(signal.Rate / 10.0 + 0.5);
    std::vector<float> interleaved;
    Reference reference;
    std::size_t steps = 0;
    for (std::size_t at = 0; at + step <= signal.Frames(); at += step) {
        interleaved.clear();
        for (std::size_t i = at; i < at + step; ++i) {
            for (const auto& channel : signal.Channels) {
                interleaved.push_back(channel[i]);
            }
        }
        ebur128_add_frames_float(state.get(), interleaved.data(), step);
        ++steps;
        double value = 0.0;
        if (steps >= 4 && ebur128_loudness_momentary(state.get(), &value) == EBUR128_SUCCESS) {
            reference.Loudness.MaxMomentaryLufs = std::max(reference.Loudness.MaxMomentaryLufs, value);
        }
        if (steps >= 30 && ebur128_loudness_shortterm(state.get(), &value) == EBUR128_SUCCESS) {
            reference.Loudness.MaxShortTermLufs = std::max(reference.Loudness.MaxShortTermLufs, value);
        }
    }
    ebur128_loudness_global(state.get(), &reference.Loudness.IntegratedLufs);
    ebur128_loudness_range(state.get(), &reference.Loudness.LoudnessRangeLu);
    if (truePeak) {
        for (unsigned c = 0; c < channels; ++c) {
            double peak = 0.0;
            ebur128_true_peak(state.get(), c, &peak);
            reference.TruePeaks.push_back(peak);
        }
    }
    return reference;
}

// The meter's figures of the whole signal's 100 ms steps, fed in one piece.
inline LoudnessFigures LoudnessOf(const Signal& signal, const std::vector<double>& weights) {
    LoudnessMeter meter(signal.Channels.size(), signal.Rate, weights);
    meter.Add(signal.Pointers().data(), signal.Frames());
    return meter.Figures();
}

inline std::vector<double> TruePeaksOf(const Signal& signal) {
    TruePeakMeter meter(signal.Channels.size(), signal.Rate);
    meter.Add(signal.Pointers().data(), signal.Frames());
    return meter.Peaks();
}

} // namespace pelarion::test
