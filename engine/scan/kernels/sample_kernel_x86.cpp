// The AVX2 and AVX-512 kernels. Only the functions marked with a target attribute use those
// instructions, so the program still starts on any x86-64 processor; sample_kernel.cpp calls them only
// after asking the processor what it supports.
#include "scan/kernels/sample_kernel.h"

#ifdef PELARION_X86_KERNELS

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pelarion::detail {

namespace avx2 {

// The target attribute reaches only the code compiled between here and the #undef after the two
// includes below, so AVX2 instructions appear in those functions alone.
#define PELARION_SIMD __attribute__((target("avx2")))
// Each op must carry the same target as the kernels that call it: an always_inline function whose
// target the caller lacks cannot be inlined into it, and inlining is what turns these wrappers
// into single instructions.
#define PELARION_SIMD_OP __attribute__((target("avx2"), always_inline)) static inline

// The AVX2 set of primitives. The AVX-512 Ops below offers the same names with the same meanings,
// so the shared kernel code in the included files compiles once against each.
struct Ops {
    using V = __m256i;
    // Bytes per vector: 32 unsigned 8-bit samples, or 16 16-bit samples.
    static constexpr std::size_t kBytes = 32;
    // movemask gives one bit per byte: two per 16-bit lane.
    static constexpr unsigned kMaskBitsPerLane16 = 2;

    // Unaligned, because sample data may start at any byte of a block.
    PELARION_SIMD_OP V Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    PELARION_SIMD_OP void Store(void* p, V v) { _mm256_storeu_si256(static_cast<V*>(p), v); }
    PELARION_SIMD_OP V Zero() { return _mm256_setzero_si256(); }
    // The intrinsic takes a char; the cast keeps the bits, so 0x80 stays 0x80 in every byte.
    PELARION_SIMD_OP V Set8(std::uint8_t x) { return _mm256_set1_epi8(static_cast<char>(x)); }
    PELARION_SIMD_OP V Set16(std::int16_t x) { return _mm256_set1_epi16(x); }
    PELARION_SIMD_OP V Set32(std::int32_t x) { return _mm256_set1_epi32(x); }
    PELARION_SIMD_OP V Set64(std::int64_t x) { return _mm256_set1_epi64x(x); }
    PELARION_SIMD_OP V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
    PELARION_SIMD_OP V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
    // Unsigned byte comparisons, matching 8-bit samples stored unsigned.
    PELARION_SIMD_OP V MinU8(V a, V b) { return _mm256_min_epu8(a, b); }
    PELARION_SIMD_OP V MaxU8(V a, V b) { return _mm256_max_epu8(a, b); }
    PELARION_SIMD_OP V And(V a, V b) { return _mm256_and_si256(a, b); }
    PELARION_SIMD_OP V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    PELARION_SIMD_OP V Add64(V a, V b) { return _mm256_add_epi64(a, b); }
    // Multiplies signed 16-bit pairs and adds each two neighbouring products into one 32-bit lane:
    // a lane holding 3 and -4, squared with itself, gives 9 + 16 = 25.
    PELARION_SIMD_OP V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
    // Sums of each group of eight bytes, in 64-bit lanes.
    PELARION_SIMD_OP V Sad(V a) { return _mm256_sad_epu8(a, _mm256_setzero_si256()); }
    // Moves the high byte of each 16-bit lane down and zeroes the top byte: 0x1234 becomes 0x0012.
    PELARION_SIMD_OP V Srl16By8(V a) { return _mm256_srli_epi16(a, 8); }
    // Moves the high 32 bits of each 64-bit lane down, for example to bring odd 32-bit lanes to
    // the even positions.
    PELARION_SIMD_OP V Srl64By32(V a) { return _mm256_srli_epi64(a, 32); }
    // Whether a < b in some signed 16-bit lane.
    PELARION_SIMD_OP bool AnyLess16(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpgt_epi16(b, a)) != 0; }
    // Whether a < b in some unsigned byte lane: there max(a, b) differs from a.
    PELARION_SIMD_OP bool AnyLessU8(V a, V b) {
        // AVX2 has no unsigned byte compare, so the check works through max. When max(a, b) equals
        // a in every byte, all 32 movemask bits are set, which is -1 as an int. For a = 5 and b =
        // 7, max is 7, that bit is clear, and the result is true.
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(a, b), a)) != -1;
    }
    PELARION_SIMD_OP std::uint64_t EqMask16(V a, V b) {
        // The cast through uint32 keeps bit 31 from spreading into the top half of the 64-bit
        // result; each 16-bit lane yields two adjacent bits.
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(a, b)));
    }
    PELARION_SIMD_OP std::uint64_t EqMask8(V a, V b) {
        // One bit per byte lane: 32 bits in all.
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)));
    }

    // 32-bit lanes (sample_kernel_lanes.inc).
    static constexpr std::size_t kLoad24Bytes = 32;
    PELARION_SIMD_OP V Min32(V a, V b) { return _mm256_min_epi32(a, b); }
    PELARION_SIMD_OP V Max32(V a, V b) { return _mm256_max_epi32(a, b); }
    // The shift is arithmetic, so the sign survives: 0xFFFE0000 becomes 0xFFFFFFFE, that is -2.
    PELARION_SIMD_OP V Sra32By16(V a) { return _mm256_srai_epi32(a, 16); }
    // Signed products of the even 32-bit lanes, as 64-bit lanes.
    PELARION_SIMD_OP V Mul32(V a, V b) { return _mm256_mul_epi32(a, b); }
    PELARION_SIMD_OP V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    // 0x0012 becomes 0x1200; the low byte comes in as zero.
    PELARION_SIMD_OP V Sll16By8(V a) { return _mm256_slli_epi16(a, 8); }
    PELARION_SIMD_OP V LoadU8To16(const std::uint8_t* p) {
        // Reads 16 bytes and zero-extends each into a 16-bit lane.
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // Eight 3-byte samples from 32 bytes: each half gets its 12 bytes, each sample the top three bytes of
    // its lane, and an arithmetic shift extends the sign.
    PELARION_SIMD_OP V LoadS24To32(const std::uint8_t* p) {
        // The dword indices give the low half bytes 0 to 15 and the high half bytes 12 to 27.
        // Samples 0 to 3 (bytes 0 to 11) then open one half, and samples 4 to 7 (bytes 12 to 23)
        // open the other. Thirty-two bytes are loaded, as kLoad24Bytes states.
        const V halves = _mm256_permutevar8x32_epi32(Load(p), _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
        // Within each half, -1 writes a zero byte, so every 32-bit lane becomes zero, b0, b1, b2.
        // Bytes 0x01 0x02 0x80 become the lane 0x80020100.
        const V top = _mm256_shuffle_epi8(halves, _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1,
                                                                   9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6,
                                                                   7, 8, -1, 9, 10, 11));
        // 0x80020100 becomes 0xFF800201: the 24-bit value 0x800201, sign-extended to -8388095.
        return _mm256_srai_epi32(top, 8);
    }
    PELARION_SIMD_OP std::uint64_t EqMask32(V a, V b) {
        // The float movemask gives one bit per 32-bit lane, eight in all, where the byte movemask
        // would give four per lane.
        return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(a, b))));
    }
    // a < b tested as b > a; any set byte of the compare means some lane qualifies.
    PELARION_SIMD_OP bool AnyLess32(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpgt_epi32(b, a)) != 0; }

    // Eight doubles, and masks of them.
    struct D {
        // Two 256-bit halves hold eight doubles, matching the lane count of the AVX-512 __m512d.
        // AVX2 masks are full-width vectors, so DMask is the same pair.
        __m256d Low;
        __m256d High;
    };
    using DMask = D;
    PELARION_SIMD_OP D LoadF32ToD(const std::uint8_t* p) {
        // Eight floats (32 bytes): the low four widen into Low and the high four into High, and
        // every float converts to double exactly.
        const __m256 x = _mm256_loadu_ps(reinterpret_cast<const float*>(p));
        return {_mm256_cvtps_pd(_mm256_castps256_ps128(x)), _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1))};
    }
    PELARION_SIMD_OP D LoadF64ToD(const std::uint8_t* p) {
        const auto* d = reinterpret_cast<const double*>(p);
        // Eight doubles: 64 bytes.
        return {_mm256_loadu_pd(d), _mm256_loadu_pd(d + 4)};
    }
    PELARION_SIMD_OP D LoadD(const double* p) { return {_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}; }
    PELARION_SIMD_OP void StoreD(double* p, D x) {
        _mm256_storeu_pd(p, x.Low);
        _mm256_storeu_pd(p + 4, x.High);
    }
    PELARION_SIMD_OP D ZeroD() { return {_mm256_setzero_pd(), _mm256_setzero_pd()}; }
    PELARION_SIMD_OP D SetD(double x) { return {_mm256_set1_pd(x), _mm256_set1_pd(x)}; }
    PELARION_SIMD_OP D AddD(D a, D b) { return {_mm256_add_pd(a.Low, b.Low), _mm256_add_pd(a.High, b.High)}; }
    PELARION_SIMD_OP D MulD(D a, D b) { return {_mm256_mul_pd(a.Low, b.Low), _mm256_mul_pd(a.High, b.High)}; }
    // As the x86 min and max instructions do, a NaN in either operand of a lane yields b's lane.
    PELARION_SIMD_OP D MinD(D a, D b) { return {_mm256_min_pd(a.Low, b.Low), _mm256_min_pd(a.High, b.High)}; }
    PELARION_SIMD_OP D MaxD(D a, D b) { return {_mm256_max_pd(a.Low, b.Low), _mm256_max_pd(a.High, b.High)}; }
    PELARION_SIMD_OP DMask FirstLanesD(std::size_t n) {
        // Lanes below n become all ones and the rest zero. For n = 3, lanes 0 to 2 of Low are set
        // and High is all zero.
        const auto lane = [n](int i) { return static_cast<std::size_t>(i) < n ? -1 : 0; };
        return {_mm256_castsi256_pd(_mm256_setr_epi64x(lane(0), lane(1), lane(2), lane(3))),
                _mm256_castsi256_pd(_mm256_setr_epi64x(lane(4), lane(5), lane(6), lane(7)))};
    }
    // Lanes outside the mask become +0.0.
    PELARION_SIMD_OP D KeepD(D x, DMask m) {
        return {_mm256_and_pd(x.Low, m.Low), _mm256_and_pd(x.High, m.High)};
    }
    // Whether !(a < b) in some lane: a >= b, or either is NaN.
    PELARION_SIMD_OP bool AnyNotLessD(D a, D b) {
        // The two halves' compares are or'd first, so one movemask answers for all eight lanes.
        return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(a.Low, b.Low, _CMP_NLT_UQ),
                                               _mm256_cmp_pd(a.High, b.High, _CMP_NLT_UQ))) != 0;
    }
    PELARION_SIMD_OP std::uint64_t EqMaskD(D a, D b) {
        // Low supplies bits 0 to 3 and High, shifted, bits 4 to 7, so bit i stands for lane i as
        // in the AVX-512 8-bit mask. The ordered compare makes a NaN equal to nothing.
        return static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_cmp_pd(a.Low, b.Low, _CMP_EQ_OQ)) |
                                          _mm256_movemask_pd(_mm256_cmp_pd(a.High, b.High, _CMP_EQ_OQ)) << 4);
    }
    PELARION_SIMD_OP bool AnyLessD(D a, D b) {
        // Ordered: a NaN in either operand makes that lane false.
        return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(a.Low, b.Low, _CMP_LT_OQ),
                                               _mm256_cmp_pd(a.High, b.High, _CMP_LT_OQ))) != 0;
    }
};

#include "scan/kernels/sample_kernel_vector.inc"
// After the shared part and the mono and stereo kernels, which it uses.
#include "scan/kernels/sample_kernel_lanes.inc"

#undef PELARION_SIMD_OP
#undef PELARION_SIMD

} // namespace avx2

namespace avx512 {

// The same pair of macros as above, now with the AVX-512BW target, for the second compilation of
// the included kernels.
#define PELARION_SIMD __attribute__((target("avx512bw")))
#define PELARION_SIMD_OP __attribute__((target("avx512bw"), always_inline)) static inline

// Compares here yield mask registers directly, so the movemask steps and the max trick of the AVX2
// form are not needed.
struct Ops {
    using V = __m512i;
    static constexpr std::size_t kBytes = 64;
    // Mask compares give one bit per 16-bit lane, against two from AVX2's byte movemask.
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
    PELARION_SIMD_OP bool AnyLess16(V a, V b) { return _mm512_cmplt_epi16_mask(a, b) != 0; }
    // A direct unsigned byte compare exists here.
    PELARION_SIMD_OP bool AnyLessU8(V a, V b) { return _mm512_cmplt_epu8_mask(a, b) != 0; }
    PELARION_SIMD_OP std::uint64_t EqMask16(V a, V b) { return _mm512_cmpeq_epi16_mask(a, b); }
    // One bit per byte lane: 64 bits, which fill the whole result.
    PELARION_SIMD_OP std::uint64_t EqMask8(V a, V b) { return _mm512_cmpeq_epi8_mask(a, b); }

    // 32-bit lanes (sample_kernel_lanes.inc). The masked forms throughout, as above: GCC 12's unmasked
    // ones of these start from an undefined vector too.
    static constexpr __mmask32 kAll32 = 0xFFFFFFFF;
    // All sixteen 32-bit lanes; kAll8 covers all eight 64-bit lanes and kAll32 all 32 16-bit
    // lanes.
    static constexpr __mmask16 kAll16 = 0xFFFF;
    static constexpr __mmask8 kAll8 = 0xFF;
    // LoadS24To32 loads a full 64-byte vector, though only 48 of those bytes are samples.
    static constexpr std::size_t kLoad24Bytes = 64;
    PELARION_SIMD_OP V Min32(V a, V b) { return _mm512_maskz_min_epi32(kAll16, a, b); }
    PELARION_SIMD_OP V Max32(V a, V b) { return _mm512_maskz_max_epi32(kAll16, a, b); }
    PELARION_SIMD_OP V Sra32By16(V a) { return _mm512_maskz_srai_epi32(kAll16, a, 16); }
    // Eight 64-bit products, hence the 8-lane mask.
    PELARION_SIMD_OP V Mul32(V a, V b) { return _mm512_maskz_mul_epi32(kAll8, a, b); }
    PELARION_SIMD_OP V Sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    PELARION_SIMD_OP V Sll16By8(V a) { return _mm512_maskz_slli_epi16(kAll32, a, 8); }
    PELARION_SIMD_OP V LoadU8To16(const std::uint8_t* p) {
        // Reads 32 bytes and zero-extends them into 32 16-bit lanes.
        return _mm512_maskz_cvtepu8_epi16(kAll32, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    // Sixteen 3-byte samples from 64 bytes, as in the AVX2 form: 12 bytes into each quarter.
    PELARION_SIMD_OP V LoadS24To32(const std::uint8_t* p) {
        // Quarter q starts at dword 3q, that is byte 12q: bytes 0, 12, 24 and 36.
        const V quarters = _mm512_maskz_permutexvar_epi32(
            kAll16, _mm512_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12), Load(p));
        // The byte shuffle works within each 128-bit lane, so the same 16-byte pattern is
        // broadcast to all four.
        const V pattern = _mm512_maskz_broadcast_i32x4(
            kAll16, _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11));
        return _mm512_maskz_srai_epi32(kAll16, _mm512_shuffle_epi8(quarters, pattern), 8);
    }
    // One bit per 32-bit lane: 16 bits.
    PELARION_SIMD_OP std::uint64_t EqMask32(V a, V b) { return _mm512_cmpeq_epi32_mask(a, b); }
    PELARION_SIMD_OP bool AnyLess32(V a, V b) { return _mm512_cmplt_epi32_mask(a, b) != 0; }

    // Eight doubles, and masks of them.
    using D = __m512d;
    using DMask = __mmask8;
    PELARION_SIMD_OP D LoadF32ToD(const std::uint8_t* p) {
        // Eight floats, 32 bytes, widened exactly to eight doubles.
        return _mm512_maskz_cvtps_pd(kAll8, _mm256_loadu_ps(reinterpret_cast<const float*>(p)));
    }
    PELARION_SIMD_OP D LoadF64ToD(const std::uint8_t* p) { return _mm512_loadu_pd(p); }
    PELARION_SIMD_OP D LoadD(const double* p) { return _mm512_loadu_pd(p); }
    PELARION_SIMD_OP void StoreD(double* p, D x) { _mm512_storeu_pd(p, x); }
    PELARION_SIMD_OP D ZeroD() { return _mm512_setzero_pd(); }
    PELARION_SIMD_OP D SetD(double x) { return _mm512_set1_pd(x); }
    PELARION_SIMD_OP D AddD(D a, D b) { return _mm512_add_pd(a, b); }
    PELARION_SIMD_OP D MulD(D a, D b) { return _mm512_mul_pd(a, b); }
    PELARION_SIMD_OP D MinD(D a, D b) { return _mm512_maskz_min_pd(kAll8, a, b); }
    PELARION_SIMD_OP D MaxD(D a, D b) { return _mm512_maskz_max_pd(kAll8, a, b); }
    // The low n bits set: n = 3 gives 0b111, and n = 8 gives 0xFF, every lane.
    PELARION_SIMD_OP DMask FirstLanesD(std::size_t n) { return static_cast<DMask>((1U << n) - 1); }
    // Zeroes the lanes outside the mask, as the AVX2 KeepD does.
    PELARION_SIMD_OP D KeepD(D x, DMask m) { return _mm512_maskz_mov_pd(m, x); }
    // Unordered, so a NaN lane counts as not less, as in the AVX2 form.
    PELARION_SIMD_OP bool AnyNotLessD(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_NLT_UQ) != 0; }
    PELARION_SIMD_OP std::uint64_t EqMaskD(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
    PELARION_SIMD_OP bool AnyLessD(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ) != 0; }
};

#include "scan/kernels/sample_kernel_vector.inc"
// After the shared part and the mono and stereo kernels, which it uses.
#include "scan/kernels/sample_kernel_lanes.inc"

#undef PELARION_SIMD_OP
#undef PELARION_SIMD

} // namespace avx512

// Each table holds the template CountAny, instantiated once per stats type, from the AVX2 or the
// AVX-512 compilation of the included kernels.
const VectorKernels kAvx2Kernels{avx2::CountAny<ChannelStats>, avx2::CountAny<FloatChannelStats>};
const VectorKernels kAvx512Kernels{avx512::CountAny<ChannelStats>, avx512::CountAny<FloatChannelStats>};

} // namespace pelarion::detail

#endif
