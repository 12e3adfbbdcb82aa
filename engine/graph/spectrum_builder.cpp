#include "spectrum_builder.h"

#include "scan/sample_coding.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pelarion::graph {

SpectrumBuilder::SpectrumBuilder(GraphData& data)
    : data_(data), size_(data.FftSize), frameBytes_(data.Channels * BytesPerSample(data.Coding)),
      sampleBytes_(BytesPerSample(data.Coding)), fft_(data.FftSize), window_(size_), gain_(data.Bins),
      history_(size_ * data.PerChannel.size()) {
    // The periodic Hann window: its sum is size / 2, so a sine of amplitude a puts a * size / 4 into its
    // bin; 0 Hz and half the rate have no mirror image and get half as much.
    double sum = 0.0;
    for (std::size_t i = 0; i < size_; ++i) {
        window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(size_));
        sum += window_[i];
    }
    for (std::size_t k = 0; k < gain_.size(); ++k) {
        const bool edge = k == 0 || 2 * k == size_;
        const double amplitude = (edge ? 1.0 : 2.0) / sum;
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
    }
    ++next_;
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
