#include "channel_stats.h"

#include <cmath>

namespace pelarion {

std::optional<SampleCoding> CodingForBits(int bitsPerSample, bool floatSamples) {
    // IEEE floats come in 32 and 64 bits; a float format of any other width is read as integers.
    if (floatSamples && bitsPerSample == 32) {
        return SampleCoding::Float32;
    }
    if (floatSamples && bitsPerSample == 64) {
        return SampleCoding::Float64;
    }
    if (bitsPerSample < 1 || bitsPerSample > 64) {
        return std::nullopt;
    }
    constexpr SampleCoding byContainer[] = {
        SampleCoding::Unsigned8, SampleCoding::Signed16, SampleCoding::Signed24, SampleCoding::Signed32,
        SampleCoding::Signed40,  SampleCoding::Signed48, SampleCoding::Signed56, SampleCoding::Signed64};
    return byContainer[(bitsPerSample + 7) / 8 - 1];
}

bool IsNarrowInteger(SampleCoding coding) {
    return coding == SampleCoding::Unsigned8 || coding == SampleCoding::Signed16 ||
           coding == SampleCoding::Signed24 || coding == SampleCoding::Signed32;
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
    case SampleCoding::Float32:
        return 4;
    case SampleCoding::Signed40:
        return 5;
    case SampleCoding::Signed48:
        return 6;
    case SampleCoding::Signed56:
        return 7;
    case SampleCoding::Signed64:
    case SampleCoding::Float64:
        return 8;
    }
    return 1;
}

double FullScale(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
    case SampleCoding::Signed16:
        return 32768.0;
    case SampleCoding::Float32:
    case SampleCoding::Float64:
        return 1.0;
    default: // 2^(bits - 1) of the container
        return std::ldexp(1.0, static_cast<int>(8 * BytesPerSample(coding)) - 1);
    }
}

} // namespace pelarion
