#pragma once

#include "scan/sample_coding.h"

#include <cstdint>
#include <type_traits>

namespace pelarion {

// When a sample counts as clipped, in the values CodingTraits::Read gives: an integer sample at the most
// negative or the most positive value its valid bits can hold (left-justified in the container, so 20-bit
// samples in 24 bits reach 0x7ffff0; 8-bit bytes 0 and 255 count as -32768 and 32512), a floating-point
// sample of magnitude 1.0 or more. The quality figures and the level picture both judge by it.
struct ClipRule {
    std::int64_t Low = 0;
    std::int64_t High = 0;
    bool Float = false;

    template <typename Value> constexpr bool Clipped(Value v) const {
        if constexpr (std::is_floating_point_v<Value>) {
            return v >= 1.0 || v <= -1.0;
        } else {
            return v <= Low || v >= High;
        }
    }
};

// validBits outside 1 .. the container's width count as the container's width.
constexpr ClipRule ClipRuleOf(SampleCoding coding, int validBits) {
    const SampleCodingFacts& facts = FactsOf(coding);
    if (facts.Float) {
        return {0, 0, true};
    }
    const int container = static_cast<int>(facts.Bytes * 8);
    const int bits = validBits >= 1 && validBits <= container ? validBits : container;
    if (coding == SampleCoding::Unsigned8) {
        // Counted as (b - 128) * 256; the valid bits sit at the top of the byte.
        const std::int64_t step = std::int64_t{256} << (8 - bits);
        return {-32768, 32768 - step, false};
    }
    // The container's range, its unused low bits zero.
    const std::int64_t low = container == 64 ? INT64_MIN : -(std::int64_t{1} << (container - 1));
    const std::int64_t unused = std::int64_t{1} << (container - bits);
    const std::int64_t high = container == 64 ? INT64_MAX - (unused - 1) : -low - unused;
    return {low, high, false};
}

} // namespace pelarion
