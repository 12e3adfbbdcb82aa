#include "channel_stats.h"

namespace pelarion {

std::optional<SampleCoding> CodingForBits(int bitsPerSample) {
    if (bitsPerSample < 1 || bitsPerSample > 32) {
        return std::nullopt;
    }
    if (bitsPerSample <= 8) {
        return SampleCoding::Unsigned8;
    }
    if (bitsPerSample <= 16) {
        return SampleCoding::Signed16;
    }
    return bitsPerSample <= 24 ? SampleCoding::Signed24 : SampleCoding::Signed32;
}

std::size_t BytesPerSample(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return 1;
    case SampleCoding::Signed16:
        return 2;
    case SampleCoding::Signed24:
        return 3;
    case SampleCoding::Signed32:
        return 4;
    }
    return 1;
}

double FullScale(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Signed24:
        return 8388608.0;
    case SampleCoding::Signed32:
        return 2147483648.0;
    default:
        return 32768.0;
    }
}

namespace {

std::int32_t DecodeSample(const std::uint8_t* p, SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return (std::int32_t{p[0]} - 128) * 256;
    case SampleCoding::Signed16:
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
    case SampleCoding::Signed24: {
        const std::uint32_t raw =
            std::uint32_t{p[0]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 24;
        return static_cast<std::int32_t>(raw) / 256; // exact: the low byte is zero
    }
    case SampleCoding::Signed32:
        return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    }
    return 0;
}

} // namespace

void CountFrames(const std::uint8_t* data, std::size_t frames, std::size_t channels, SampleCoding coding,
                 std::int64_t firstFrame, ChannelStats* stats) {
    const std::size_t width = BytesPerSample(coding);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::int64_t position = firstFrame + static_cast<std::int64_t>(f);
        for (std::size_t c = 0; c < channels; ++c) {
            const std::int32_t v = DecodeSample(data, coding);
            data += width;
            ChannelStats& s = stats[c];
            if (v > s.MaxValue) {
                s.MaxValue = v;
                s.MaxFrame = position;
            }
            if (v < s.MinValue) {
                s.MinValue = v;
                s.MinFrame = position;
            }
            s.Sum += v;
            s.SumSquares.Add(static_cast<std::uint64_t>(std::int64_t{v} * v));
        }
    }
}

} // namespace pelarion
