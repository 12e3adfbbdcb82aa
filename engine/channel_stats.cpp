#include "channel_stats.h"

namespace pelarion {

std::optional<SampleCoding> CodingForBits(int bitsPerSample, bool floatSamples) {
    // IEEE floats come in 32 and 64 bits; a float format of any other width is read as integers.
    if (floatSamples && bitsPerSample == 32) {
        return SampleCoding::Float32;
    }
    if (floatSamples && bitsPerSample == 64) {
        return SampleCoding::Float64;
    }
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
    case SampleCoding::Float32:
        return 4;
    case SampleCoding::Float64:
        return 8;
    }
    return 1;
}

double FullScale(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Signed24:
    case SampleCoding::Float32:
    case SampleCoding::Float64:
        return 8388608.0;
    case SampleCoding::Signed32:
        return 2147483648.0;
    default:
        return 32768.0;
    }
}

} // namespace pelarion
