// The K-weighting with fused multiply-adds (FMA3). Only this function uses those instructions;
// k_weighting_kernel.cpp calls it only after asking the processor whether it has them.
#include "qc/k_weighting_kernel.h"

#ifdef PELARION_X86_KERNELS

#include <immintrin.h>

namespace pelarion::detail {

__attribute__((target("avx2,fma"))) void KWeightPairFma(const KWeighting& k, const float* x0, const float* x1,
                                                        std::size_t n, KWeightingState& z0,
                                                        KWeightingState& z1, double sums[2]) {
    const __m128d b0 = _mm_set1_pd(k.Shelf.B0), b1 = _mm_set1_pd(k.Shelf.B1), b2 = _mm_set1_pd(k.Shelf.B2);
    const __m128d a1 = _mm_set1_pd(k.Shelf.A1), a2 = _mm_set1_pd(k.Shelf.A2);
    const __m128d c0 = _mm_set1_pd(k.HighPass.B0), c1 = _mm_set1_pd(k.HighPass.B1);
    const __m128d c2 = _mm_set1_pd(k.HighPass.B2), d1 = _mm_set1_pd(k.HighPass.A1);
    const __m128d d2 = _mm_set1_pd(k.HighPass.A2);
    // Lane 0 the first channel, lane 1 the second.
    __m128d s0 = _mm_set_pd(z1[0], z0[0]), s1 = _mm_set_pd(z1[1], z0[1]);
    __m128d t0 = _mm_set_pd(z1[2], z0[2]), t1 = _mm_set_pd(z1[3], z0[3]);
    __m128d acc = _mm_setzero_pd();
    for (std::size_t i = 0; i < n; ++i) {
        const __m128d in = _mm_set_pd(static_cast<double>(x1[i]), static_cast<double>(x0[i]));
        // The state's update waits on the output only for its last operation.
        const __m128d y1 = _mm_fmadd_pd(b0, in, s0);
        s0 = _mm_fnmadd_pd(a1, y1, _mm_fmadd_pd(b1, in, s1));
        s1 = _mm_fnmadd_pd(a2, y1, _mm_mul_pd(b2, in));
        const __m128d y2 = _mm_fmadd_pd(c0, y1, t0);
        t0 = _mm_fnmadd_pd(d1, y2, _mm_fmadd_pd(c1, y1, t1));
        t1 = _mm_fnmadd_pd(d2, y2, _mm_mul_pd(c2, y1));
        acc = _mm_fmadd_pd(y2, y2, acc);
    }
    alignas(16) double lanes[4][2];
    _mm_store_pd(lanes[0], s0);
    _mm_store_pd(lanes[1], s1);
    _mm_store_pd(lanes[2], t0);
    _mm_store_pd(lanes[3], t1);
    for (std::size_t j = 0; j < 4; ++j) {
        z0[j] = lanes[j][0];
        z1[j] = lanes[j][1];
    }
    _mm_storeu_pd(sums, acc);
}

} // namespace pelarion::detail

#endif
