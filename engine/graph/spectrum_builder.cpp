#include "spectrum_builder.h"

#include "scan/sample_coding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelarion::graph {

SpectrumBuilder::SpectrumBuilder(GraphData& data)
    : data_(data), size_(data.FftSize), length_(data.WindowFrames()),
      frameBytes_(data.Channels * BytesPerSample(data.Coding)), sampleBytes_(BytesPerSample(data.Coding)),
      fft_(data.FftSize), window_(size_, 0.0), gain_(data.Bins), history_(size_ * data.PerChannel.size()) {
    // The periodic Hann window over length_ frames (the FFT's size, or a shorter range), zeros after it:
    // its sum is length_ / 2, so a sine of amplitude a puts a * length_ / 4 into its bin whatever the
    // range; 0 Hz and half the rate have no mirror image and get half as much.
    double sum = 0.0;
    for (std::size_t i = 0; i < length_; ++i) {
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(length_));
        sum += window_[i];
    }
    for (std::size_t k = 0; k < gain_.size(); ++k) {
        const bool edge = k == 0 || 2 * k == size_;
        const double amplitude = sum > 0.0 ? (edge ? 1.0 : 2.0) / sum : 0.0;
        gain_[k] = amplitude * amplitude; // applied to the power: no square root per bin
    }
}

std::int64_t SpectrumBuilder::WindowBegin(std::size_t s) const {
    return data_.SliceWindowBegin(s) - data_.BeginFrame;
}

void SpectrumBuilder::Add(const std::uint8_t* samples, std::size_t frames) {
    const std::int64_t first = taken_;
    const std::int64_t end = std::min(first + static_cast<std::int64_t>(frames), data_.RangeFrames());
    std::int64_t at = first;
    const auto size = static_cast<std::int64_t>(size_);
    while (at < end && next_ < data_.Slices) {
        // Frames before the next window serve no slice.
        const std::int64_t windowBegin = WindowBegin(next_);
        at = std::max(at, windowBegin);
        const std::int64_t windowEnd = windowBegin + size;
        const std::int64_t stop = std::min(end, windowEnd);
        if (at < stop) {
            Keep(samples + static_cast<std::size_t>(at - first) * frameBytes_, at, stop);
            at = stop;
        }
        if (at == windowEnd) {
            ComputeSlice(windowEnd);
        }
    }
    taken_ = end;
}

void SpectrumBuilder::Keep(const std::uint8_t* samples, std::int64_t from, std::int64_t to) {
    const double scale = 1.0 / data_.FullScale;
    WithCoding(data_.Coding, [&]<typename Coding>() {
        const std::size_t channels = data_.PerChannel.size();
        for (std::int64_t f = from; f < to; ++f, samples += frameBytes_) {
            const auto slot = static_cast<std::size_t>(f) % size_;
            for (std::size_t c = 0; c < channels; ++c) {
                const double v = static_cast<double>(Coding::Read(samples + c * sampleBytes_)) * scale;
                // NaN and infinities are left out, as in the report: silence in their place.
                history_[c * size_ + slot] = std::isfinite(v) ? static_cast<float>(v) : 0.0F;
            }
        }
    });
}

void SpectrumBuilder::ComputeSlice(std::int64_t valid) {
    const std::int64_t windowBegin = WindowBegin(next_);
    double* in = fft_.Input();
    for (std::size_t c = 0; c < data_.PerChannel.size(); ++c) {
        const float* history = history_.data() + c * size_;
        for (std::size_t i = 0; i < size_; ++i) {
            const std::int64_t f = windowBegin + static_cast<std::int64_t>(i);
            in[i] = f >= 0 && f < valid ? window_[i] * history[static_cast<std::size_t>(f) % size_] : 0.0;
        }
        fft_.Run();
        const std::complex<double>* out = fft_.Output();
        float* row = data_.PerChannel[c].Spectrum.data() + next_ * data_.Bins;
        for (std::size_t k = 0; k < data_.Bins; ++k) {
            const double power = std::norm(out[k]) * gain_[k];
            row[k] = power > 0.0 ? std::max(kSpectrumFloorDb, static_cast<float>(10.0 * std::log10(power)))
                                 : kSpectrumFloorDb;
        }
        LiftPeaks(row);
    }
    ++next_;
}

double SpectrumBuilder::PeakLoss(double offset) const {
    // The Hann window's response to a sine offset bins away from a bin's centre, in the window's own bins
    // (the FFT's bins are finer where the window is shorter than the FFT): sinc(u) / (1 - u^2).
    const double u = std::abs(offset) * static_cast<double>(length_) / static_cast<double>(size_);
    if (u < 1e-9) {
        return 0.0;
    }
    if (std::abs(u - 1.0) < 1e-9) {
        return 20.0 * std::log10(0.5);
    }
    const double x = std::numbers::pi * u;
    return 20.0 * std::log10(std::abs(std::sin(x) / x / (1.0 - u * u)));
}

void SpectrumBuilder::LiftPeaks(float* row) const {
    // A sine between two bins reads up to 1.4 dB low in either (the window's scalloping), and by how much
    // depends on the FFT's bin spacing, which differs between a long range and one shorter than a window.
    // A bin higher than both neighbours is raised to the peak between them: where it lies comes from a
    // parabola through the three dB values, the loss there from the window's shape. A steady sine then
    // reads its level over any range, within 0.1 dB.
    float before = row[0];
    for (std::size_t k = 1; k + 1 < data_.Bins; ++k) {
        const float here = row[k];
        const float after = row[k + 1];
        if (here > before && here >= after && here > kSpectrumFloorDb) {
            const double a = before;
            const double c = after;
            const double curve = a - 2.0 * here + c;
            const double offset = curve < 0.0 ? std::clamp(0.5 * (a - c) / curve, -0.5, 0.5) : 0.0;
            row[k] = static_cast<float>(here - PeakLoss(offset));
        }
        before = here;
    }
}

void SpectrumBuilder::Finish() {
    // A pass cut short leaves the slices whose window's middle did not come empty: it shows no silence
    // it never read.
    const auto half = static_cast<std::int64_t>(size_ / 2);
    while (next_ < data_.Slices && (taken_ == data_.RangeFrames() || WindowBegin(next_) + half < taken_)) {
        ComputeSlice(taken_);
    }
}

} // namespace pelarion::graph
