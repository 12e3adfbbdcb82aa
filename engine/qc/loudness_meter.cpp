#include "qc/loudness_meter.h"

#include "qc/k_weighting_kernel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace pelarion {

namespace {

// Speaker bits of the extensible channel mask and the loudness weight of each: the front ones count
// 1.0, the surrounds (back, back centre, side) 1.41, the LFE nothing; the top ones 1.0.
constexpr std::uint32_t kSpeakerLfe = 0x8;
constexpr std::uint32_t kSpeakerSurrounds = 0x10 | 0x20 | 0x100 | 0x200 | 0x400;
constexpr double kSurroundWeight = 1.41;

// The K-weighting's shelf frequency.
constexpr double kShelfHz = 1681.974450955533;

// The steps kept: 32 MiB, nearly five days; the figures of a longer file are those of its first five
// days. With the gated values sorted for the loudness range, the meter then holds 64 MiB at most.
constexpr std::size_t kMostSteps = std::size_t{1} << 22;

// Mean square to LUFS.
double Lufs(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

// The mean-square energies of the windows of Width steps that end at every step from the Width-th on,
// summed as they are read (a list of them would double the meter's memory).
struct Windows {
    const std::vector<double>& Steps;
    std::size_t Width;
    double Frames;

    std::size_t Count() const { return Steps.size() >= Width ? Steps.size() - Width + 1 : 0; }
    double operator[](std::size_t first) const {
        double sum = 0.0;
        for (std::size_t i = first; i < first + Width; ++i) {
            sum += Steps[i];
        }
        return sum / Frames;
    }
    double Max() const {
        double top = -1.0;
        for (std::size_t i = 0; i < Count(); ++i) {
            top = std::max(top, (*this)[i]);
        }
        return top;
    }
};

// The windows at or above the absolute gate (-70 LUFS), then at or above the mean of those lowered by
// relativeLu: their count, their mean energy and, where asked, their energies.
struct Gated {
    std::size_t Count = 0;
    double Mean = 0.0;
    std::vector<double> Kept;
};
Gated Gate(const Windows& windows, double relativeLu, bool keep) {
    const double absolute = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < windows.Count(); ++i) {
        const double e = windows[i];
        if (e >= absolute) {
            sum += e;
            ++count;
        }
    }
    Gated gated;
    if (count == 0) {
        return gated;
    }
    const double relative = sum / static_cast<double>(count) * std::pow(10.0, relativeLu / 10.0);
    sum = 0.0;
    for (std::size_t i = 0; i < windows.Count(); ++i) {
        const double e = windows[i];
        if (e >= absolute && e >= relative) {
            sum += e;
            ++gated.Count;
            if (keep) {
                gated.Kept.push_back(e);
            }
        }
    }
    if (gated.Count > 0) {
        gated.Mean = sum / static_cast<double>(gated.Count);
    }
    return gated;
}

} // namespace

KWeighting KWeightingFor(double sampleRate) {
    KWeighting k;
    {
        // The high shelf: +4 dB above about 1.7 kHz, modelling the head.
        const double f0 = kShelfHz;
        const double gainDb = 3.999843853973347;
        const double q = 0.7071752369554196;
        const double K = std::tan(std::numbers::pi * f0 / sampleRate);
        const double vh = std::pow(10.0, gainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + K / q + K * K;
        k.Shelf = {(vh + vb * K / q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / q + K * K) / a0,
                   2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
    }
    {
        // The RLB high-pass at about 38 Hz; its numerator stays 1, -2, 1 as published.
        const double f0 = 38.13547087602444;
        const double q = 0.5003270373238773;
        const double K = std::tan(std::numbers::pi * f0 / sampleRate);
        const double a0 = 1.0 + K / q + K * K;
        k.HighPass = {1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
    }
    return k;
}

std::vector<double> LoudnessWeights(std::size_t channels, std::uint32_t channelMask) {
    std::vector<double> weights(channels, 1.0);
    if (channelMask != 0) {
        // The i-th channel is the speaker of the i-th bit set; channels beyond the mask count 1.0.
        std::size_t c = 0;
        for (std::uint32_t bit = 1; bit != 0 && c < channels; bit <<= 1) {
            if ((channelMask & bit) == 0) {
                continue;
            }
            weights[c++] = bit == kSpeakerLfe ? 0.0 : (bit & kSpeakerSurrounds) != 0 ? kSurroundWeight : 1.0;
        }
        return weights;
    }
    if (channels == 5 || channels == 6) {
        // L R C LFE Ls Rs.
        weights[3] = 0.0;
        weights[4] = kSurroundWeight;
        if (channels == 6) {
            weights[5] = kSurroundWeight;
        }
    }
    return weights;
}

// The whole meter: the filters' state per channel, the weighted energy of every 100 ms step so far (8
// bytes a step: 288 KB an hour), and the step being filled.
struct LoudnessMeter::State {
    std::size_t Channels = 0;
    KWeighting K;
    std::vector<double> Weights;
    // The channels that count (weight not 0), measured; the others are never filtered.
    std::vector<std::size_t> Counted;
    std::vector<KWeightingState> Z;
    SampleKernel Kernel = ActiveKernel();
    std::size_t StepFrames = 1;
    std::size_t InStep = 0;
    std::vector<double> StepSums;
    std::vector<double> Steps;
    // Whether the rate leaves room for the K-weighting: its shelf must lie below the Nyquist frequency
    // (from about 3.4 kHz on). Below that nothing is measured.
    bool Measures = true;

    // Filters n frames from offset of every counted channel; sums gets each one's sum of squares.
    void Run(const float* const* channels, std::size_t offset, std::size_t n, double* sums) {
        std::size_t i = 0;
        for (; i + 2 <= Counted.size(); i += 2) {
            const float* x[2] = {channels[Counted[i]] + offset, channels[Counted[i + 1]] + offset};
            KWeightingState* z[2] = {&Z[i], &Z[i + 1]};
            KWeightPair(Kernel, K, x, n, z, sums + i);
        }
        if (i < Counted.size()) {
            sums[i] = KWeightReference(K, channels[Counted[i]] + offset, n, Z[i]);
        }
    }
};

LoudnessMeter::LoudnessMeter(std::size_t channels, double sampleRate, std::vector<double> weights) {
    State& s = state_.emplace_back();
    s.Channels = channels;
    s.K = KWeightingFor(sampleRate);
    weights.resize(channels, 1.0);
    s.Weights = std::move(weights);
    for (std::size_t c = 0; c < channels; ++c) {
        if (s.Weights[c] != 0.0) {
            s.Counted.push_back(c);
        }
    }
    s.Z.assign(s.Counted.size(), KWeightingState{});
    s.StepSums.assign(s.Counted.size(), 0.0);
    // A step is 100 ms rounded to the nearest frame, halves up (1102.5 frames at 11025 Hz make 1103), so
    // that a second holds ten steps as nearly as whole frames allow.
    s.StepFrames = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(sampleRate / 10.0 + 0.5)));
    s.Measures = sampleRate > 2.0 * kShelfHz;
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

std::size_t LoudnessMeter::StepFrames() const {
    return state_.front().StepFrames;
}

void LoudnessMeter::Add(const float* const* channels, std::size_t frames) {
    State& s = state_.front();
    if (!s.Measures) {
        return;
    }
    std::vector<double> sums(s.Counted.size());
    std::size_t done = 0;
    while (done < frames) {
        const std::size_t n = std::min(frames - done, s.StepFrames - s.InStep);
        s.Run(channels, done, n, sums.data());
        for (std::size_t i = 0; i < sums.size(); ++i) {
            s.StepSums[i] += sums[i];
        }
        done += n;
        s.InStep += n;
        if (s.InStep == s.StepFrames) {
            double energy = 0.0;
            for (std::size_t i = 0; i < s.Counted.size(); ++i) {
                energy += s.Weights[s.Counted[i]] * s.StepSums[i];
                s.StepSums[i] = 0.0;
            }
            if (s.Steps.size() < kMostSteps) {
                s.Steps.push_back(energy);
            }
            s.InStep = 0;
        }
    }
}

void LoudnessMeter::WarmUp(const float* const* channels, std::size_t frames) {
    State& s = state_.front();
    if (!s.Measures) {
        return;
    }
    std::vector<double> sums(s.Counted.size());
    s.Run(channels, 0, frames, sums.data());
}

void LoudnessMeter::Merge(const LoudnessMeter& later) {
    State& s = state_.front();
    const State& l = later.state_.front();
    s.Steps.insert(s.Steps.end(), l.Steps.begin(),
                   l.Steps.begin() + static_cast<std::ptrdiff_t>(std::min(
                                         l.Steps.size(), kMostSteps - std::min(kMostSteps, s.Steps.size()))));
    s.Z = l.Z;
    s.StepSums = l.StepSums;
    s.InStep = l.InStep;
}

namespace {

constexpr std::size_t kMomentarySteps = 4;  // 400 ms
constexpr std::size_t kShortTermSteps = 30; // 3 s

} // namespace

LoudnessFigures LoudnessMeter::Figures() const {
    const State& s = state_.front();
    LoudnessFigures figures;
    const Windows momentary{s.Steps, kMomentarySteps, static_cast<double>(kMomentarySteps * s.StepFrames)};
    const Windows shortTerm{s.Steps, kShortTermSteps, static_cast<double>(kShortTermSteps * s.StepFrames)};
    if (momentary.Count() > 0) {
        figures.MaxMomentaryLufs = Lufs(momentary.Max());
    }
    if (shortTerm.Count() > 0) {
        figures.MaxShortTermLufs = Lufs(shortTerm.Max());
    }
    // Integrated: the 400 ms blocks every 100 ms, gated at -70 LUFS and 10 LU below their mean.
    const Gated integrated = Gate(momentary, -10.0, false);
    if (integrated.Count > 0) {
        figures.IntegratedLufs = Lufs(integrated.Mean);
    }
    // Loudness range: the short-term values gated at -70 LUFS and 20 LU below their mean, from the 10th
    // to the 95th percentile (the nearest value by rank).
    Gated range = Gate(shortTerm, -20.0, true);
    if (!range.Kept.empty()) {
        std::vector<double>& kept = range.Kept;
        std::sort(kept.begin(), kept.end());
        const double last = static_cast<double>(kept.size() - 1);
        const auto at = [&](double fraction) {
            return kept[static_cast<std::size_t>(last * fraction + 0.5)];
        };
        figures.LoudnessRangeLu = Lufs(at(0.95)) - Lufs(at(0.10));
    }
    return figures;
}

LoudnessCurve LoudnessMeter::Curve() const {
    const State& s = state_.front();
    LoudnessCurve curve;
    curve.StepSeconds = 0.1;
    const std::size_t steps = s.Steps.size();
    const auto fill = [&](std::vector<float>& out, std::size_t width) {
        out.assign(steps, std::numeric_limits<float>::quiet_NaN());
        const Windows windows{s.Steps, width, static_cast<double>(width * s.StepFrames)};
        for (std::size_t i = 0; i < windows.Count(); ++i) {
            out[i + width - 1] = static_cast<float>(Lufs(windows[i]));
        }
    };
    fill(curve.Momentary, kMomentarySteps);
    fill(curve.ShortTerm, kShortTermSteps);
    return curve;
}

} // namespace pelarion
