// The true-peak interpolator as AVX2 and AVX-512 code. Only the functions marked with a target attribute
// use those instructions; true_peak.cpp calls them only after asking the processor what it supports.
#include "qc/true_peak_kernel.h"

#ifdef PELARION_X86_KERNELS

#include <immintrin.h>

namespace pelarion::detail {

namespace {

// Every phase of 8 points in a row: the samples each tap reads are loaded once and serve all phases.
template <std::size_t Taps>
__attribute__((target("avx2,fma"))) std::size_t Avx2(const float* x, std::size_t n, const float* h,
                                                     int factor, float& peak) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    __m256 top = _mm256_setzero_ps();
    const auto phases = static_cast<std::size_t>(factor);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 xs[Taps];
        // Unrolled at -O2 too, so that the loaded samples stay in registers.
#pragma GCC unroll 24
        for (std::size_t k = 0; k < Taps; ++k) {
            xs[k] = _mm256_loadu_ps(x + i - k);
        }
        top = _mm256_max_ps(top, _mm256_and_ps(xs[0], magnitude));
        for (std::size_t p = 0; p < phases; ++p) {
            const float* hp = h + p * Taps;
            __m256 acc = _mm256_mul_ps(_mm256_set1_ps(hp[0]), xs[0]);
#pragma GCC unroll 24
            for (std::size_t k = 1; k < Taps; ++k) {
                acc = _mm256_fmadd_ps(_mm256_set1_ps(hp[k]), xs[k], acc);
            }
            top = _mm256_max_ps(top, _mm256_and_ps(acc, magnitude));
        }
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, top);
    for (const float v : lanes) {
        peak = v > peak ? v : peak;
    }
    return i;
}

// Clears the sign bit (GCC 12's _mm512_abs_ps and _mm512_max_ps trip its
// uninitialised-variable warning).
__attribute__((target("avx512f"), always_inline)) static inline __m512 Magnitude(__m512 v) {
    return _mm512_castsi512_ps(_mm512_and_epi32(_mm512_castps_si512(v), _mm512_set1_epi32(0x7fffffff)));
}

// The larger of each lane, in the masked form (the plain one trips the same warning).
__attribute__((target("avx512f"), always_inline)) static inline __m512 Larger(__m512 a, __m512 b) {
    return _mm512_mask_max_ps(a, static_cast<__mmask16>(0xffff), a, b);
}

template <std::size_t Taps>
__attribute__((target("avx512f"))) std::size_t Avx512(const float* x, std::size_t n, const float* h,
                                                      int factor, float& peak) {
    __m512 top = _mm512_setzero_ps();
    const auto phases = static_cast<std::size_t>(factor);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m512 xs[Taps];
        // Unrolled at -O2 too, so that the loaded samples stay in registers.
#pragma GCC unroll 24
        for (std::size_t k = 0; k < Taps; ++k) {
            xs[k] = _mm512_loadu_ps(x + i - k);
        }
        top = Larger(top, Magnitude(xs[0]));
        for (std::size_t p = 0; p < phases; ++p) {
            const float* hp = h + p * Taps;
            __m512 acc = _mm512_mul_ps(_mm512_set1_ps(hp[0]), xs[0]);
#pragma GCC unroll 24
            for (std::size_t k = 1; k < Taps; ++k) {
                acc = _mm512_fmadd_ps(_mm512_set1_ps(hp[k]), xs[k], acc);
            }
            top = Larger(top, Magnitude(acc));
        }
    }
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, top);
    for (const float v : lanes) {
        peak = v > peak ? v : peak;
    }
    return i;
}

} // namespace

std::size_t TruePeakAvx2(const float* x, std::size_t n, const float* h, int factor, std::size_t taps,
                         float& peak) {
    return taps == kAnnexTaps ? Avx2<kAnnexTaps>(x, n, h, factor, peak)
                              : Avx2<kDesignedTaps>(x, n, h, factor, peak);
}

std::size_t TruePeakAvx512(const float* x, std::size_t n, const float* h, int factor, std::size_t taps,
                           float& peak) {
    return taps == kAnnexTaps ? Avx512<kAnnexTaps>(x, n, h, factor, peak)
                              : Avx512<kDesignedTaps>(x, n, h, factor, peak);
}

} // namespace pelarion::detail

#endif
