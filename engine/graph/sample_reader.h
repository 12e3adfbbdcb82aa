#pragma once

#include "channel_stats.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pelarion::graph {

// One little-endian sample as the report counts it (8-bit bytes b as (b - 128) * 256, integers as stored
// in their container, floats as they are), in the narrowest type that holds it. Readers of 8 and 16 bits
// let the envelope sum squares exactly in 64-bit integers over a block.
struct ReadU8 {
    using Value = std::int32_t;
    static constexpr bool kSmall = true;
    static constexpr bool kFloat = false;
    static Value Get(const std::uint8_t* p) { return (static_cast<Value>(*p) - 128) * 256; }
};

struct ReadS16 {
    using Value = std::int32_t;
    static constexpr bool kSmall = true;
    static constexpr bool kFloat = false;
    static Value Get(const std::uint8_t* p) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
    }
};

// Integers of Width bytes (3 to 8), sign-extended from the top of a 64-bit word.
template <std::size_t Width> struct ReadWide {
    using Value = std::conditional_t<(Width <= 4), std::int32_t, std::int64_t>;
    static constexpr bool kSmall = false;
    static constexpr bool kFloat = false;
    static Value Get(const std::uint8_t* p) {
        std::uint64_t bits = 0;
        for (std::size_t i = Width; i > 0; --i) {
            bits = bits << 8 | p[i - 1];
        }
        constexpr unsigned kShift = static_cast<unsigned>(64 - 8 * Width);
        return static_cast<Value>(static_cast<std::int64_t>(bits << kShift) >> kShift);
    }
};

template <typename Float> struct ReadFloat {
    using Value = double;
    static constexpr bool kSmall = false;
    static constexpr bool kFloat = true;
    static Value Get(const std::uint8_t* p) {
        using Bits = std::conditional_t<sizeof(Float) == 4, std::uint32_t, std::uint64_t>;
        Bits bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, p, sizeof bits);
        } else {
            for (std::size_t i = sizeof bits; i > 0; --i) {
                bits = static_cast<Bits>(bits << 8 | p[i - 1]);
            }
        }
        return static_cast<double>(std::bit_cast<Float>(bits));
    }
};

// Calls work.template operator()<Reader>() with the reader of coding.
template <typename Work> decltype(auto) WithReader(SampleCoding coding, Work&& work) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return work.template operator()<ReadU8>();
    case SampleCoding::Signed16:
        return work.template operator()<ReadS16>();
    case SampleCoding::Signed24:
        return work.template operator()<ReadWide<3>>();
    case SampleCoding::Signed32:
        return work.template operator()<ReadWide<4>>();
    case SampleCoding::Signed40:
        return work.template operator()<ReadWide<5>>();
    case SampleCoding::Signed48:
        return work.template operator()<ReadWide<6>>();
    case SampleCoding::Signed56:
        return work.template operator()<ReadWide<7>>();
    case SampleCoding::Signed64:
        return work.template operator()<ReadWide<8>>();
    case SampleCoding::Float32:
        return work.template operator()<ReadFloat<float>>();
    case SampleCoding::Float64:
        return work.template operator()<ReadFloat<double>>();
    }
    return work.template operator()<ReadS16>();
}

} // namespace pelarion::graph
