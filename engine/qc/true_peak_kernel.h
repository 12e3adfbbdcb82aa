#pragma once

#include "scan/kernels/sample_kernel.h"

#include <cstddef>

namespace pelarion {

// The interpolator of the true-peak meter: factor phases of kTruePeakTaps taps each, phase p's taps at
// h[p * kTruePeakTaps]; phase p gives the point p / factor of a sample period after x[i - (taps - 1) / 2].
inline constexpr std::size_t kTruePeakTaps = 12;

// The largest magnitude among x[0 .. n) and the n * factor interpolated points
// y_p[i] = sum over k of h[p * kTruePeakTaps + k] * x[i - k], with kernel (one of SupportedKernels()); x
// must have kTruePeakTaps - 1 samples of history before it. The vector kernels sum in float.
float TruePeakOfBlock(SampleKernel kernel, const float* x, std::size_t n, const float* h, int factor);

// The same as a plain loop in double: the yardstick for the kernels.
double TruePeakReference(const float* x, std::size_t n, const float* h, int factor);

namespace detail {
#ifdef PELARION_X86_KERNELS
// Whole vectors of 8 (AVX2) or 16 (AVX-512) points from x[0] on; returns the points done and raises peak.
std::size_t TruePeakAvx2(const float* x, std::size_t n, const float* h, int factor, float& peak);
std::size_t TruePeakAvx512(const float* x, std::size_t n, const float* h, int factor, float& peak);
#endif
} // namespace detail

} // namespace pelarion
