#include "envelope_builder.h"

#include "scan/sample_coding.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelarion::graph {

namespace {

// Folds count samples of one channel, stride bytes apart, into its column sums. The extremes and the
// squares stay in registers over the segment; 8-bit and 16-bit squares sum exactly in 64 bits (a segment
// lies within one block).
template <typename Coding>
void FoldSegment(const std::uint8_t* p, std::size_t stride, std::size_t count, EnvelopeBuilder::Sums& sums,
                 EnvelopeBuilder::Extremes& block) {
    using Value = typename Coding::Value;
    using Square = std::conditional_t<!Coding::kFloat && Coding::kBytes <= 2, std::int64_t, double>;
    Value lo = std::numeric_limits<Value>::max();
    Value hi = std::numeric_limits<Value>::lowest();
    Square squares = 0;
    std::int64_t finite = 0;
    for (std::size_t i = 0; i < count; ++i, p += stride) {
        const Value v = Coding::Read(p);
        if constexpr (Coding::kFloat) {
            if (!std::isfinite(v)) {
                if (std::isinf(v)) {
                    block.Low = std::min(block.Low, static_cast<double>(v));
                    block.High = std::max(block.High, static_cast<double>(v));
                }
                continue; // left out, as in the report
            }
        }
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        squares += static_cast<Square>(v) * static_cast<Square>(v);
        ++finite;
    }
    if (finite == 0) {
        return;
    }
    const auto low = static_cast<double>(lo);
    const auto high = static_cast<double>(hi);
    block.Low = std::min(block.Low, low);
    block.High = std::max(block.High, high);
    sums.Min = sums.Count == 0 ? low : std::min(sums.Min, low);
    sums.Max = sums.Count == 0 ? high : std::max(sums.Max, high);
    sums.Squares += static_cast<double>(squares);
    sums.Count += finite;
}

} // namespace

EnvelopeBuilder::EnvelopeBuilder(GraphData& data)
    : data_(data), frameBytes_(data.Channels * BytesPerSample(data.Coding)),
      sampleBytes_(BytesPerSample(data.Coding)), sums_(data.PerChannel.size()),
      block_(data.PerChannel.size()) {
    columnEnd_ = data_.Columns == 0 ? 0 : data_.ColumnBegin(1) - data_.BeginFrame;
}

void EnvelopeBuilder::Add(const std::uint8_t* samples, std::size_t frames) {
    const std::int64_t range = data_.RangeFrames();
    std::int64_t left = std::min<std::int64_t>(static_cast<std::int64_t>(frames), range - taken_);
    block_.assign(block_.size(),
                  {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
    WithCoding(data_.Coding, [&]<typename Coding>() {
        while (left > 0 && column_ < data_.Columns) {
            const std::int64_t count = std::min(left, columnEnd_ - taken_);
            for (std::size_t c = 0; c < sums_.size(); ++c) {
                FoldSegment<Coding>(samples + c * sampleBytes_, frameBytes_, static_cast<std::size_t>(count),
                                    sums_[c], block_[c]);
            }
            samples += static_cast<std::size_t>(count) * frameBytes_;
            taken_ += count;
            left -= count;
            if (taken_ == columnEnd_) {
                CloseColumn();
            }
        }
    });
}

void EnvelopeBuilder::CloseColumn() {
    const double scale = data_.FullScale;
    for (std::size_t c = 0; c < sums_.size(); ++c) {
        Sums& s = sums_[c];
        EnvelopeColumn& out = data_.PerChannel[c].Envelope[column_];
        if (s.Count > 0) {
            out.Min = static_cast<float>(s.Min / scale);
            out.Max = static_cast<float>(s.Max / scale);
            out.Rms = static_cast<float>(std::sqrt(s.Squares / static_cast<double>(s.Count)) / scale);
        }
        s = {};
    }
    ++column_;
    if (column_ < data_.Columns) {
        columnEnd_ = data_.ColumnBegin(column_ + 1) - data_.BeginFrame;
    }
}

void EnvelopeBuilder::Finish() {
    const bool started = std::any_of(sums_.begin(), sums_.end(), [](const Sums& s) { return s.Count > 0; });
    if (column_ < data_.Columns && (started || taken_ > data_.ColumnBegin(column_) - data_.BeginFrame)) {
        CloseColumn();
    }
}

} // namespace pelarion::graph
