#include "qc/true_peak.h"

#include "qc/true_peak_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace pelarion {

namespace {

// The oversampled rate the meter reaches at least, and the most oversampling it uses (a header with a
// rate of a few hertz would otherwise ask for thousands of phases).
constexpr double kLeastOversampledRate = 176400.0;
constexpr int kMostOversampling = 32;

// An interpolator: its phases and taps a phase, and the taps phase after phase. Phase 0 of every one is
// the samples themselves (delayed), which the meter reads anyway: only the phases from 1 on are computed.
struct Interpolator {
    int Factor = 1;
    std::size_t Taps = kAnnexTaps;
    std::vector<float> H;

    const float* Computed() const { return H.data() + Taps; }
    int ComputedPhases() const { return Factor - 1; }
};

// A low-pass of 24 taps a phase, cut off at the original rate's Nyquist frequency: a sinc under a Kaiser
// window (beta 5), centred on a sample so that phase p falls p / factor of a period after it (the points
// nearest a peak are then at most half an oversampled period off), each phase scaled to a gain of exactly
// 1 at 0 Hz so that a constant signal reads as itself. No phase passes a sine more than 0.04 dB above its
// level up to 0.45 of the original rate; the phase halfway between samples falls to -0.65 dB at 0.45. The
// same design serves 4x, in place of the annex's example filter (12 taps a phase): that one's passband
// ripple reads sines up to 0.22 dB above their peak (5 kHz at 44.1 kHz), and its phases lie 1/8 of a
// period off the samples, so that at 0.45 of the rate its weakest phase falls to -2 dB. Factor 1 reads the
// samples themselves.
Interpolator InterpolatorFor(int factor) {
    Interpolator ip;
    ip.Factor = factor;
    const auto phases = static_cast<std::size_t>(factor);
    if (factor == 1) {
        ip.H.assign(kAnnexTaps, 0.0f);
        ip.H[0] = 1.0f;
        return ip;
    }
    ip.Taps = kDesignedTaps;
    ip.H.resize(phases * kDesignedTaps);
    const auto centre = static_cast<double>(phases * kDesignedTaps / 2);
    const double beta = 5.0;
    const double i0Beta = std::cyl_bessel_i(0.0, beta);
    for (std::size_t p = 0; p < phases; ++p) {
        double sum = 0.0;
        std::vector<double> taps(kDesignedTaps);
        for (std::size_t k = 0; k < kDesignedTaps; ++k) {
            const double m = static_cast<double>(k * phases + p);
            const double t = (m - centre) / static_cast<double>(factor);
            // Exactly 0 at the other samples, so that phase 0 is the samples themselves.
            const double sinc = t == 0.0 ? 1.0
                                : t == std::round(t)
                                    ? 0.0
                                    : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = (m - centre) / centre;
            const double window =
                std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
            taps[k] = sinc * window;
            sum += taps[k];
        }
        for (std::size_t k = 0; k < kDesignedTaps; ++k) {
            ip.H[p * kDesignedTaps + k] = static_cast<float>(taps[k] / sum);
        }
    }
    return ip;
}

SampleKernel TruePeakKernel() {
    static const SampleKernel kernel = ActiveKernel();
    return kernel;
}

// The most history any interpolator needs.
constexpr std::size_t kMostHistory = kDesignedTaps - 1;

} // namespace

int TruePeakOversampling(double sampleRate) {
    if (!(sampleRate > 0.0)) {
        return 1;
    }
    // 4x at 44.1 and 48 kHz, 2x at 88.2 and 96 kHz, none from 176.4 kHz on; more below 44.1 kHz (8x at
    // 22.05 kHz, 23x at 8 kHz).
    const double factor = std::ceil(kLeastOversampledRate / sampleRate - 1e-9);
    return static_cast<int>(std::clamp(factor, 1.0, static_cast<double>(kMostOversampling)));
}

double TruePeakReference(const float* x, std::size_t n, const float* h, int factor, std::size_t taps) {
    double peak = 0.0;
    const auto phases = static_cast<std::size_t>(factor);
    for (std::size_t i = 0; i < n; ++i) {
        peak = std::max(peak, std::abs(static_cast<double>(x[i])));
        for (std::size_t p = 0; p < phases; ++p) {
            double y = 0.0;
            for (std::size_t k = 0; k < taps; ++k) {
                y += static_cast<double>(h[p * taps + k]) * static_cast<double>(*(x + i - k));
            }
            peak = std::max(peak, std::abs(y));
        }
    }
    return peak;
}

float TruePeakOfBlock(SampleKernel kernel, const float* x, std::size_t n, const float* h, int factor,
                      std::size_t taps) {
    float peak = 0.0f;
    std::size_t done = 0;
    bool fused = false;
#ifdef PELARION_X86_KERNELS
    if (kernel == SampleKernel::Avx512) {
        done = detail::TruePeakAvx512(x, n, h, factor, taps, peak);
        fused = true;
    } else if (kernel == SampleKernel::Avx2 && __builtin_cpu_supports("fma")) {
        done = detail::TruePeakAvx2(x, n, h, factor, taps, peak);
        fused = true;
    }
#else
    (void)kernel;
#endif
    // The rest, and everything on other processors, in plain float. Behind the vector kernels the rest is
    // summed as they sum (a product, then fused multiply-adds), so that a point's value does not depend on
    // where a block starts: a file measured in two halves gives the peak of one pass to the bit.
    const auto phases = static_cast<std::size_t>(factor);
    for (std::size_t i = done; i < n; ++i) {
        peak = std::max(peak, std::abs(x[i]));
        for (std::size_t p = 0; p < phases; ++p) {
            const float* hp = h + p * taps;
            float y = 0.0f;
            if (fused) {
                y = hp[0] * x[i];
                for (std::size_t k = 1; k < taps; ++k) {
                    y = std::fma(hp[k], *(x + i - k), y);
                }
            } else {
                for (std::size_t k = 0; k < taps; ++k) {
                    y += hp[k] * *(x + i - k);
                }
            }
            peak = std::max(peak, std::abs(y));
        }
    }
    return peak;
}

// One channel: the last samples seen (the interpolator's history, zeros before the first) and the peak
// so far. A block's first samples are read with the history in front of them in a small buffer; the rest
// where they lie.
struct TruePeakMeter::State {
    // Shared by the channels.
    std::shared_ptr<const Interpolator> Ip;
    std::size_t History = 0;
    std::array<float, 2 * kMostHistory> Head = {};
    float Peak = 0.0f;

    float* HeadInput() { return Head.data() + History; }

    void Measure(SampleKernel kernel, const float* x, std::size_t n) {
        const std::size_t head = std::min(n, History);
        std::copy(x, x + head, HeadInput());
        Peak = std::max(
            Peak, TruePeakOfBlock(kernel, HeadInput(), head, Ip->Computed(), Ip->ComputedPhases(), Ip->Taps));
        if (n > head) {
            Peak = std::max(Peak, TruePeakOfBlock(kernel, x + head, n - head, Ip->Computed(),
                                                  Ip->ComputedPhases(), Ip->Taps));
        }
        Keep(x, n);
    }
    // Keeps the last History samples as the next history (fewer than History new ones: from Head, where
    // they follow the old history).
    void Keep(const float* x, std::size_t n) {
        if (n >= History) {
            std::copy(x + n - History, x + n, Head.begin());
        } else {
            std::copy(Head.begin() + static_cast<std::ptrdiff_t>(n),
                      Head.begin() + static_cast<std::ptrdiff_t>(History + n), Head.begin());
        }
    }
};

TruePeakMeter::TruePeakMeter(std::size_t channels, double sampleRate) {
    const auto ip = std::make_shared<const Interpolator>(InterpolatorFor(TruePeakOversampling(sampleRate)));
    state_.resize(channels);
    for (State& s : state_) {
        s.Ip = ip;
        s.History = ip->Taps - 1;
    }
}

TruePeakMeter::~TruePeakMeter() = default;
TruePeakMeter::TruePeakMeter(TruePeakMeter&&) noexcept = default;
TruePeakMeter& TruePeakMeter::operator=(TruePeakMeter&&) noexcept = default;

void TruePeakMeter::Add(const float* const* channels, std::size_t frames) {
    const SampleKernel kernel = TruePeakKernel();
    for (std::size_t c = 0; c < state_.size(); ++c) {
        state_[c].Measure(kernel, channels[c], frames);
    }
}

void TruePeakMeter::WarmUp(const float* const* channels, std::size_t frames) {
    for (std::size_t c = 0; c < state_.size(); ++c) {
        State& s = state_[c];
        const std::size_t n = std::min(frames, s.History);
        std::copy(channels[c] + frames - n, channels[c] + frames, s.HeadInput());
        s.Keep(channels[c], frames);
    }
}

void TruePeakMeter::Merge(const TruePeakMeter& other) {
    for (std::size_t c = 0; c < state_.size() && c < other.state_.size(); ++c) {
        state_[c].Peak = std::max(state_[c].Peak, other.state_[c].Peak);
    }
}

std::vector<double> TruePeakMeter::Peaks() const {
    std::vector<double> peaks;
    peaks.reserve(state_.size());
    for (const State& s : state_) {
        peaks.push_back(s.Peak);
    }
    return peaks;
}

} // namespace pelarion
