#pragma once

#include "scan/kernels/sample_kernel.h"

#include <cstddef>

namespace pelarion {

// The interpolator of the true-peak meter: factor phases of taps taps each, phase p's taps at
// h[p * taps]. The short form has 12 taps a phase (the length of BS.1770-4's example
// filter; the meter reads the samples themselves with it); the meter's designs have 24.
inline constexpr std::size_t kAnnexTaps = 12;
inline constexpr std::size_t kDesignedTaps = 24;

// The largest magnitude among x[0 .. n) and the n * factor interpolated points
// y_p[i] = sum over k of h[p * taps + k] * x[i - k] (factor phases, none for 0: the samples alone), with
// kernel (one of SupportedKernels()); taps is
// kAnnexTaps or kDesignedTaps, and x must have taps - 1 samples of history before it. The vector kernels
// sum in float.
float TruePeakOfBlock(SampleKernel kernel, const float* x, std::size_t n, const float* h, int factor,
                      std::size_t taps);

// The same as a plain loop in double: the yardstick for the kernels.
double TruePeakReference(const float* x, std::size_t n, const float* h, int factor, std::size_t taps);

namespace detail {
#ifdef PELARION_X86_KERNELS
// Whole vectors of 8 (AVX2) or 16 (AVX-512) points from x[0] on; returns the points done and raises peak.
std::size_t TruePeakAvx2(const float* x, std::size_t n, const float* h, int factor, std::size_t taps,
                         float& peak);
std::size_t TruePeakAvx512(const float* x, std::size_t n, const float* h, int factor, std::size_t taps,
                           float& peak);
#endif
} // namespace detail

} // namespace pelarion
