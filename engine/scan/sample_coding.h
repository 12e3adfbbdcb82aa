#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <type_traits>

namespace pelarion {

// How one sample is stored: WAV keeps integer samples of up to 8 bits unsigned, wider ones signed,
// little-endian, left-justified in whole bytes (the container); floating-point samples as IEEE single
// or double.
enum class SampleCoding {
    Unsigned8,
    Signed16,
    Signed24,
    Signed32,
    Signed40,
    Signed48,
    Signed56,
    Signed64,
    Float32,
    Float64,
};

// What the program knows of one coding.
struct SampleCodingFacts {
    SampleCoding Coding;
    // The container.
    std::size_t Bytes;
    bool Float;
    // Full scale of the counted values: 32768 for 8-bit and 16-bit samples (8-bit bytes b count as
    // (b - 128) * 256), the container's own range for wider integers, 1.0 for floating point.
    double FullScale;

    // Integers counted as 32-bit values (ChannelStats) by the sample kernels.
    constexpr bool Narrow() const { return !Float && Bytes <= 4; }
};

// Every coding, in the order of the enum: a new coding is one enumerator and one row.
inline constexpr SampleCodingFacts kSampleCodings[] = {
    {SampleCoding::Unsigned8, 1, false, 32768.0}, {SampleCoding::Signed16, 2, false, 32768.0},
    {SampleCoding::Signed24, 3, false, 0x1p23},   {SampleCoding::Signed32, 4, false, 0x1p31},
    {SampleCoding::Signed40, 5, false, 0x1p39},   {SampleCoding::Signed48, 6, false, 0x1p47},
    {SampleCoding::Signed56, 7, false, 0x1p55},   {SampleCoding::Signed64, 8, false, 0x1p63},
    {SampleCoding::Float32, 4, true, 1.0},        {SampleCoding::Float64, 8, true, 1.0},
};

namespace detail {
constexpr bool RowsFollowTheEnum() {
    for (std::size_t i = 0; i < std::size(kSampleCodings); ++i) {
        if (static_cast<std::size_t>(kSampleCodings[i].Coding) != i) {
            return false;
        }
    }
    return true;
}
static_assert(RowsFollowTheEnum(), "one row per coding, in the order of the enum");
} // namespace detail

constexpr const SampleCodingFacts& FactsOf(SampleCoding coding) {
    return kSampleCodings[static_cast<std::size_t>(coding)];
}

constexpr std::size_t BytesPerSample(SampleCoding coding) {
    return FactsOf(coding).Bytes;
}

// The coding of integer samples of bitsPerSample bits in the smallest container that holds them, or of
// IEEE floating-point samples (32 or 64 bits; for a float format of another width, the integer coding);
// none for widths nothing here reads (0, negative, above 64 bits).
constexpr std::optional<SampleCoding> CodingForBits(int bitsPerSample, bool floatSamples = false) {
    if (bitsPerSample < 1 || bitsPerSample > 64) {
        return std::nullopt;
    }
    const auto bytes = static_cast<std::size_t>((bitsPerSample + 7) / 8);
    // IEEE floats as the kernels count them come in 32 and 64 bits; for a float format of another width
    // the caller decides (this gives the integer coding of that width).
    const bool isFloat = floatSamples && (bitsPerSample == 32 || bitsPerSample == 64);
    for (const SampleCodingFacts& row : kSampleCodings) {
        if (row.Bytes == bytes && row.Float == isFloat) {
            return row.Coding;
        }
    }
    return std::nullopt;
}

// One coding at compile time: the facts of its row, the type of its counted values (32-bit integers for
// narrow codings, 64-bit ones for wider integers, double for floats) and Read, which gives one
// little-endian sample as the report counts it: 8-bit bytes b as (b - 128) * 256, integers as stored in
// their container, floats as they are.
template <SampleCoding K> struct CodingTraits {
    static constexpr SampleCoding kCoding = K;
    static constexpr std::size_t kBytes = FactsOf(K).Bytes;
    static constexpr bool kFloat = FactsOf(K).Float;
    static constexpr bool kNarrow = FactsOf(K).Narrow();
    static constexpr double kFullScale = FactsOf(K).FullScale;
    using Value = std::conditional_t<kFloat, double, std::conditional_t<kNarrow, std::int32_t, std::int64_t>>;
    // The C type with the same bytes, where there is one (void for containers of 3, 5, 6 and 7 bytes).
    using Stored = std::conditional_t<
        kFloat, std::conditional_t<kBytes == 4, float, double>,
        std::conditional_t<
            kBytes == 1, std::uint8_t,
            std::conditional_t<kBytes == 2, std::int16_t,
                               std::conditional_t<kBytes == 4, std::int32_t,
                                                  std::conditional_t<kBytes == 8, std::int64_t, void>>>>>;

    static Value Read(const std::uint8_t* p) {
        if constexpr (kFloat) {
            using Bits = std::conditional_t<kBytes == 4, std::uint32_t, std::uint64_t>;
            Bits bits = 0;
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(&bits, p, sizeof bits);
            } else {
                for (std::size_t i = sizeof bits; i > 0; --i) {
                    bits = static_cast<Bits>(bits << 8 | p[i - 1]);
                }
            }
            return static_cast<double>(std::bit_cast<Stored>(bits));
        } else if constexpr (kBytes == 1) {
            return (static_cast<Value>(p[0]) - 128) * 256;
        } else {
            // In a word of the value's width; sign-extended by moving the container's value to the top and
            // back with an arithmetic shift.
            using Bits = std::make_unsigned_t<Value>;
            Bits bits = 0;
            for (std::size_t i = kBytes; i > 0; --i) {
                bits = static_cast<Bits>(bits << 8 | p[i - 1]);
            }
            constexpr unsigned kShift = static_cast<unsigned>(8 * (sizeof(Value) - kBytes));
            return static_cast<Value>(static_cast<Value>(bits << kShift) >> kShift);
        }
    }
};

namespace detail {
template <std::size_t I, typename Work> decltype(auto) WithCodingFrom(SampleCoding coding, Work& work) {
    constexpr SampleCoding kCoding = kSampleCodings[I].Coding;
    if constexpr (I + 1 == std::size(kSampleCodings)) {
        return work.template operator()<CodingTraits<kCoding>>();
    } else {
        if (coding == kCoding) {
            return work.template operator()<CodingTraits<kCoding>>();
        }
        return WithCodingFrom<I + 1>(coding, work);
    }
}
} // namespace detail

// Calls work.template operator()<CodingTraits<coding>>(): code written once for every coding, with the
// coding's facts and reader as constants. Every result type must be the same.
template <typename Work> decltype(auto) WithCoding(SampleCoding coding, Work&& work) {
    return detail::WithCodingFrom<0>(coding, work);
}

} // namespace pelarion
