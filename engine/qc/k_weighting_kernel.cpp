#include "qc/k_weighting_kernel.h"

namespace pelarion {

namespace {

// Both sections over one sample; the state's update adds the output's term last, so that the next
// sample waits on a multiply and two adds rather than three operations after it.
struct Sections {
    const KWeighting& K;

    double Step(double in, KWeightingState& z) const {
        const Biquad& s = K.Shelf;
        const Biquad& h = K.HighPass;
        const double y1 = s.B0 * in + z[0];
        z[0] = (s.B1 * in + z[1]) - s.A1 * y1;
        z[1] = s.B2 * in - s.A2 * y1;
        const double y2 = h.B0 * y1 + z[2];
        z[2] = (h.B1 * y1 + z[3]) - h.A1 * y2;
        z[3] = h.B2 * y1 - h.A2 * y2;
        return y2;
    }
};

} // namespace

double KWeightReference(const KWeighting& k, const float* x, std::size_t n, KWeightingState& state) {
    const Sections sections{k};
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double y = sections.Step(x[i], state);
        sum += y * y;
    }
    return sum;
}

void KWeightPair(SampleKernel kernel, const KWeighting& k, const float* const x[2], std::size_t n,
                 KWeightingState* const state[2], double sums[2]) {
#ifdef PELARION_X86_KERNELS
    if (kernel != SampleKernel::Portable && __builtin_cpu_supports("fma")) {
        detail::KWeightPairFma(k, x[0], x[1], n, *state[0], *state[1], sums);
        return;
    }
#else
    (void)kernel;
#endif
    // Both channels in one loop: their chains overlap in the processor.
    const Sections sections{k};
    KWeightingState z0 = *state[0];
    KWeightingState z1 = *state[1];
    double sum0 = 0.0;
    double sum1 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double y0 = sections.Step(x[0][i], z0);
        const double y1 = sections.Step(x[1][i], z1);
        sum0 += y0 * y0;
        sum1 += y1 * y1;
    }
    *state[0] = z0;
    *state[1] = z1;
    sums[0] = sum0;
    sums[1] = sum1;
}

} // namespace pelarion
