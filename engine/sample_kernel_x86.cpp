// The AVX2 and AVX-512 kernels. Only the functions marked with a target attribute use those
// instructions, so the program still starts on any x86-64 processor; sample_kernel.cpp calls them only
// after asking the processor what it supports.
#include "sample_kernel.h"

#ifdef PELARION_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pelarion::detail {

namespace avx2 {

// The target attribute that marks functions of sample_kernel_vector.inc as using this namespace's
// instruction set.
#define PELARION_SIMD __attribute__((target("avx2")))
// Ops members are forced inline into callers with the same target, so each vector step compiles to
// the instruction itself.
#define PELARION_SIMD_OP __attribute__((target("avx2"), always_inline)) static inline

// The operations sample_kernel_vector.inc is written against. Including it once in each namespace
// yields a separate CountVectors for each instruction set, with the same counting logic.
struct Ops {
    using V = __m256i;
    // Bytes per vector: 16 16-bit samples or 32 8-bit samples.
    static constexpr std::size_t kBytes = 32;
    // movemask gives one bit per byte: two per 16-bit lane.
    static constexpr unsigned kMaskBitsPerLane16 = 2;

    // An unaligned load, so data needs no particular alignment.
    PELARION_SIMD_OP V Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    PELARION_SIMD_OP void Store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    PELARION_SIMD_OP V Zero() { return _mm256_setzero_si256(); }
    // The intrinsic takes a char, so the byte is cast without changing its bits.
    PELARION_SIMD_OP V Set8(std::uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    PELARION_SIMD_OP V Set16(std::int16_t x) { return _mm256_set1_epi16(x); }
    PELARION_SIMD_OP V Set32(std::int32_t x) { return _mm256_set1_epi32(x); }
    PELARION_SIMD_OP V Set64(std::int64_t x) { return _mm256_set1_epi64x(x); }
    PELARION_SIMD_OP V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    PELARION_SIMD_OP V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
    PELARION_SIMD_OP V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    PELARION_SIMD_OP V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
    PELARION_SIMD_OP V And(V a, V b) { return _mm256_and_si256(a, b); }
    PELARION_SIMD_OP V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    PELARION_SIMD_OP V Add64(V a, V b) { return _mm256_add_epi64(a, b); }
    // Multiplies signed 16-bit lanes and adds each adjacent pair of products into one 32-bit lane.
    PELARION_SIMD_OP V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    // Sums of each group of eight bytes, in 64-bit lanes.
    PELARION_SIMD_OP V Sad(V a) { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }
    // Moves the high byte of each 16-bit lane into its low byte.
    PELARION_SIMD_OP V Srl16By8(V a) { return _mm256_srli_epi16(a, 8); }
    PELARION_SIMD_OP V Srl64By32(V a) { return _mm256_srli_epi64(a, 32); }
    // Whether a < b in some signed 16-bit lane.
    PELARION_SIMD_OP bool AnyLess16(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpgt_epi16(b, a)) != 0; }
    // Whether a < b in some unsigned byte lane: there max(a, b) differs from a.
    PELARION_SIMD_OP bool AnyLessU8(V a, V b) {
        // Where a >= b, max(a, b) equals a, so that byte compares as all ones. Only if all 32
        // bytes do so is the movemask all ones, that is -1.
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a)) != -1;
    }
    PELARION_SIMD_OP std::uint64_t EqMask16(V a, V b) {
        // The mask goes through uint32 so that a set top bit does not sign-extend into the upper
        // half of the 64-bit result.
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, b)));
    }
    PELARION_SIMD_OP std::uint64_t EqMask8(V a, V b) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
    }
};

#include "sample_kernel_vector.inc"

#undef PELARION_SIMD_OP
#undef PELARION_SIMD

} // namespace avx2

namespace avx512 {

#define PELARION_SIMD __attribute__((target("avx512bw")))
#define PELARION_SIMD_OP __attribute__((target("avx512bw"), always_inline)) static inline

// The same operations on 64-byte vectors. AVX-512 compares return mask registers directly, one bit
// per lane, with no movemask step.
struct Ops {
    using V = __m512i;
    static constexpr std::size_t kBytes = 64;
    // One mask bit per 16-bit lane, against two with AVX2's byte movemask; code reading EqMask16
    // steps by this.
    static constexpr unsigned kMaskBitsPerLane16 = 1;

    PELARION_SIMD_OP V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    PELARION_SIMD_OP void Store(void* p, V v) { _mm512_storeu_si512(p, v); }
    PELARION_SIMD_OP V Zero() { return _mm512_setzero_si512(); }
    PELARION_SIMD_OP V Set8(std::uint8_t x) { return _mm512_set1_epi8(static_cast<char>(x)); }
    PELARION_SIMD_OP V Set16(std::int16_t x) { return _mm512_set1_epi16(x); }
    PELARION_SIMD_OP V Set32(std::int32_t x) { return _mm512_set1_epi32(x); }
    PELARION_SIMD_OP V Set64(std::int64_t x) { return _mm512_set1_epi64(x); }
    PELARION_SIMD_OP V Min16(V a, V b) { return _mm512_min_epi16(a, b); }
    PELARION_SIMD_OP V Max16(V a, V b) { return _mm512_max_epi16(a, b); }
    PELARION_SIMD_OP V MinU8(V a, V b) { return _mm512_min_epu8(a, b); }
    PELARION_SIMD_OP V MaxU8(V a, V b) { return _mm512_max_epu8(a, b); }
    PELARION_SIMD_OP V And(V a, V b) { return _mm512_and_si512(a, b); }
    PELARION_SIMD_OP V Add32(V a, V b) { return _mm512_add_epi32(a, b); }
    PELARION_SIMD_OP V Add64(V a, V b) { return _mm512_add_epi64(a, b); }
    PELARION_SIMD_OP V Madd16(V a, V b) { return _mm512_madd_epi16(a, b); }
    PELARION_SIMD_OP V Sad(V a) { return _mm512_sad_epu8(a, _mm512_setzero_si512()); }
    PELARION_SIMD_OP V Srl16By8(V a) { return _mm512_srli_epi16(a, 8); }
    // The masked form: GCC 12's unmasked one starts from an undefined vector and warns about it.
    PELARION_SIMD_OP V Srl64By32(V a) { return _mm512_maskz_srli_epi64(__mmask8{0xFF}, a, 32); }
    // Native less-than compares into a mask, so no max-and-equal trick is needed.
    PELARION_SIMD_OP bool AnyLess16(V a, V b) { return _mm512_cmplt_epi16_mask(a, b) != 0; }
    PELARION_SIMD_OP bool AnyLessU8(V a, V b) { return _mm512_cmplt_epu8_mask(a, b) != 0; }
    PELARION_SIMD_OP std::uint64_t EqMask16(V a, V b) { return _mm512_cmpeq_epi16_mask(a, b); }
    // Up to 64 lanes, one bit each, which is why the masks are 64-bit.
    PELARION_SIMD_OP std::uint64_t EqMask8(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }
};

#include "sample_kernel_vector.inc"

#undef PELARION_SIMD_OP
#undef PELARION_SIMD

} // namespace avx512

// The plain entry that VectorKernelFor hands out for Avx2; it forwards to the CountVectors built
// from the .inc in namespace avx2.
std::size_t CountVectorsAvx2(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                             SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    return avx2::CountVectors(data, frames, channels, coding, firstFrame, stats);
}

// As above for Avx512, forwarding to the CountVectors built in namespace avx512.
std::size_t CountVectorsAvx512(const std::uint8_t* data, std::size_t frames, std::size_t channels,
                               SampleCoding coding, std::int64_t firstFrame, ChannelStats* stats) {
    return avx512::CountVectors(data, frames, channels, coding, firstFrame, stats);
}

} // namespace pelarion::detail

#endif
