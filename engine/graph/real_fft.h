#pragma once

#include <complex>
#include <cstddef>

namespace pelarion::graph {

// A real-to-complex FFT of one size with buffers of its own. The FFTW plan behind it is made once per size
// for the life of the program and shared: planning is not thread-safe and costs far more than a
// transform, running a plan on new buffers is both safe and cheap.
class RealFft {
public:
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t Size() const { return size_; }
    // Size() real values to transform.
    double* Input() { return input_; }
    // Size() / 2 + 1 complex values, from 0 Hz to half the sample rate, after Run().
    const std::complex<double>* Output() const { return output_; }
    void Run();

    // Plans made so far (one per size asked for).
    static std::size_t PlansMade();

private:
    std::size_t size_;
    void* plan_;
    double* input_;
    std::complex<double>* output_;
};

} // namespace pelarion::graph
