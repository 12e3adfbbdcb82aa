/*
 * Keeps exact fixed-point sums of doubles and of their squares, and folds the per-lane double sums
 * of a float block into them. Add and AddSquare split a double into an integer and a power of two,
 * and AddScaled adds or subtracts that integer into the two's-complement words at that power.
 * Total rounds the words back to a long double. CloseFloatBlock reduces the lanes pairwise and
 * moves the result into the exact totals, while FloatSum and FloatSumSquares do the same on a
 * copy, so the caller's block under way is left open.
 */
#include "scan/channel_stats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

namespace pelarion {

namespace {

// A finite double as integer * 2^(bit - 1074): the integer (53 bits at most) and bit >= 0.
struct Split {
    std::uint64_t Integer;
    int Bit;
    bool Negative;
};

// Normal value = (2^52 + fraction) * 2^(exponent - 1075), which is Integer * 2^((exponent - 1) -
// 1074). Example: 1.0 has exponent 1023, so Integer is 2^52 and Bit is 1022, giving 2^52 * 2^-52 =
// 1.
Split SplitDouble(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto exponent = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    // Subnormals (exponent field 0) have no hidden bit and the same scale as the smallest normals.
    return {exponent == 0 ? fraction : fraction | std::uint64_t{1} << 52, exponent == 0 ? 0 : exponent - 1,
            (bits >> 63) != 0};
}

} // namespace

void ExactSum::Add(double value) {
    const Split s = SplitDouble(value);
    if (s.Integer != 0) {
        AddScaled(s.Integer, s.Bit, s.Negative);
    }
}

// Plain word-by-word addition with carry. Because both sums are two's complement, signs need no
// handling, and a carry out of the top word is dropped.
void ExactSum::Add(const ExactSum& other) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kWords; ++i) {
        const std::uint64_t added = words_[i] + other.words_[i];
        const std::uint64_t total = added + carry;
        carry = (added < words_[i] || total < added) ? 1 : 0;
        words_[i] = total;
    }
}

void ExactSum::AddSquare(double value) {
    const Split s = SplitDouble(value);
    // (i * 2^(b - 1074))^2 = i^2 * 2^(2b - 1074 - 1074)
    Magnitude square = Magnitude{s.Integer} * s.Integer;
    // Example: 2^-537 has Integer 2^52 and Bit 485, so bit is -104; the square 2^104 shifted right
    // by 104 is 1, that is 2^-1074. Anything smaller shifts to 0 and adds nothing.
    int bit = 2 * s.Bit - 1074;
    if (bit < 0) {
        // A shift of 128 or more would be undefined on the 128-bit type.
        square = bit > -128 ? square >> -bit : 0;
        bit = 0;
    }
    if (square != 0) {
        AddScaled(square, bit, false);
    }
}

void ExactSum::AddScaled(Magnitude magnitude, int bit, bool negative) {
    // The magnitude (up to 106 bits) shifted into three words from words_[bit / 64] on.
    const auto word = static_cast<std::size_t>(bit / 64);
    const unsigned shift = static_cast<unsigned>(bit % 64);
    const auto low = static_cast<std::uint64_t>(magnitude);
    const auto high = static_cast<std::uint64_t>(magnitude >> 64);
    // The shift == 0 cases avoid shifting a 64-bit word by 64, which is undefined.
    const std::uint64_t parts[3] = {low << shift, shift == 0 ? high : (high << shift | low >> (64 - shift)),
                                    shift == 0 ? 0 : high >> (64 - shift)};
    std::uint64_t carry = 0;
    for (std::size_t i = word; i < kWords; ++i) {
        const std::uint64_t part = i - word < 3 ? parts[i - word] : 0;
        // After the three parts, only a pending carry or borrow needs to travel further.
        if (i - word >= 3 && carry == 0) {
            break;
        }
        const std::uint64_t before = words_[i];
        if (negative) {
            const std::uint64_t taken = part + carry;
            words_[i] = before - taken;
            // Borrow when part + carry wrapped round or exceeds the word it is taken from.
            carry = (taken < part || before < taken) ? 1 : 0;
        } else {
            const std::uint64_t added = before + part;
            words_[i] = added + carry;
            carry = (added < before || words_[i] < added) ? 1 : 0;
        }
    }
}

long double ExactSum::Total() const {
    std::uint64_t magnitude[kWords];
    const bool negative = (words_[kWords - 1] >> 63) != 0;
    // The magnitude of a negative total: its two's complement.
    std::uint64_t carry = 1;
    // Negation as ~x + 1, with the 1 carried on only while the word it lands in comes out zero.
    for (int i = 0; i < kWords; ++i) {
        magnitude[i] = negative ? ~words_[i] + carry : words_[i];
        carry = negative && carry != 0 && magnitude[i] == 0 ? 1 : 0;
    }
    // A zero total ends with top 0 and head 0.
    int top = kWords - 1;
    while (top > 0 && magnitude[top] == 0) {
        --top;
    }
    // The top two words, with a bit for anything below them so that the rounding is to the nearest.
    const int lowWord = top > 0 ? top - 1 : 0;
    Magnitude head = Magnitude{magnitude[top]} << (top > 0 ? 64 : 0) | (top > 0 ? magnitude[lowWord] : 0);
    bool below = false;
    for (int i = 0; i < lowWord; ++i) {
        below = below || magnitude[i] != 0;
    }
    head |= below ? 1 : 0;
    // Example: a total of exactly 1.0 sets bit 1074, in word 16 at bit 50; top is 16, head is
    // 2^114, and ldexp(2^114, 64 * 15 - 1074) gives 1.
    const long double total = std::ldexp(static_cast<long double>(head), 64 * lowWord - 1074);
    return negative ? -total : total;
}

void CloseFloatBlock(FloatChannelStats& stats, std::size_t lanes) {
    // In-place halving: with 4 lanes, lane 0 = 0 + 1 and lane 1 = 2 + 3, then lane 0 = 0 + 1. Each
    // write goes to an index that is already read. With one lane, nothing is added.
    for (std::size_t n = lanes; n > 1; n /= 2) {
        for (std::size_t i = 0; i < n / 2; ++i) {
            stats.LaneSums[i] = stats.LaneSums[2 * i] + stats.LaneSums[2 * i + 1];
            stats.LaneSquares[i] = stats.LaneSquares[2 * i] + stats.LaneSquares[2 * i + 1];
        }
    }
    stats.Sum.Add(stats.LaneSums[0]);
    stats.SumSquares.Add(stats.LaneSquares[0]);
    // All kMaxFloatLanes lanes are reset, not just the first `lanes`.
    std::fill(std::begin(stats.LaneSums), std::end(stats.LaneSums), 0.0);
    std::fill(std::begin(stats.LaneSquares), std::end(stats.LaneSquares), 0.0);
}

ExactSum FloatSum(const FloatChannelStats& stats, std::size_t lanes) {
    // A copy, so the block under way can keep adding in its own lanes and in its own order.
    FloatChannelStats closed = stats;
    CloseFloatBlock(closed, lanes);
    return closed.Sum;
}

ExactSum FloatSumSquares(const FloatChannelStats& stats, std::size_t lanes) {
    FloatChannelStats closed = stats;
    CloseFloatBlock(closed, lanes);
    return closed.SumSquares;
}

} // namespace pelarion
