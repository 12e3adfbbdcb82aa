#pragma once

#include "qc/loudness_meter.h"
#include "scan/kernels/sample_kernel.h"

#include <array>
#include <cstddef>

namespace pelarion {

// The state of both K-weighting sections of one channel (transposed direct form II, two values each).
using KWeightingState = std::array<double, 4>;

// K-weights n samples of two channels at once, in double, with kernel (one of SupportedKernels()):
// sums[c] gets channel c's sum of squares of the weighted signal, state[c] its state after the last
// sample. The two channels' recurrences run side by side in one register; the vector kernels use fused
// multiply-adds, which shortens each sample's chain of dependent operations from twelve cycles to eight.
void KWeightPair(SampleKernel kernel, const KWeighting& k, const float* const x[2], std::size_t n,
                 KWeightingState* const state[2], double sums[2]);

// One channel as a plain loop: the yardstick for the kernels.
double KWeightReference(const KWeighting& k, const float* x, std::size_t n, KWeightingState& state);

namespace detail {
#ifdef PELARION_X86_KERNELS
void KWeightPairFma(const KWeighting& k, const float* x0, const float* x1, std::size_t n, KWeightingState& z0,
                    KWeightingState& z1, double sums[2]);
#endif
} // namespace detail

} // namespace pelarion
