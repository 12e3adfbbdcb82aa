#include "real_fft.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>

namespace pelarion::graph {

namespace {

// The plans by size. FFTW's planner keeps global state, so every call into it holds this lock. The plans go
// with the program (a leak checker then finds nothing left over).
struct PlanCache {
    std::mutex Lock;
    std::map<std::size_t, fftw_plan> Plans;

    PlanCache() = default;
    PlanCache(const PlanCache&) = delete;
    PlanCache& operator=(const PlanCache&) = delete;
    ~PlanCache() {
        for (const auto& [size, plan] : Plans) {
            fftw_destroy_plan(plan);
        }
        fftw_cleanup();
    }
};

PlanCache& Cache() {
    static PlanCache cache;
    return cache;
}

double* NewReals(std::size_t count) {
    auto* p = static_cast<double*>(fftw_malloc(count * sizeof(double)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

fftw_complex* NewComplex(std::size_t count) {
    auto* p = static_cast<fftw_complex*>(fftw_malloc(count * sizeof(fftw_complex)));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

// FFTW_ESTIMATE plans at once; measuring would gain little on a few thousand transforms a file, and it
// would overwrite the buffers it plans on. fftw_malloc'd buffers all share one alignment, which the plan
// requires of the buffers it later runs on.
fftw_plan PlanFor(std::size_t size) {
    PlanCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.Lock);
    auto found = cache.Plans.find(size);
    if (found != cache.Plans.end()) {
        return found->second;
    }
    double* in = NewReals(size);
    fftw_complex* out = NewComplex(size / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(size), in, out, FFTW_ESTIMATE);
    fftw_free(out);
    fftw_free(in);
    if (plan == nullptr) {
        throw std::bad_alloc();
    }
    cache.Plans.emplace(size, plan);
    return plan;
}

} // namespace

RealFft::RealFft(std::size_t size)
    : size_(size), plan_(PlanFor(size)), input_(NewReals(size)), output_(nullptr) {
    try {
        output_ = reinterpret_cast<std::complex<double>*>(NewComplex(size / 2 + 1));
    } catch (...) {
        fftw_free(input_);
        throw;
    }
}

RealFft::~RealFft() {
    fftw_free(output_);
    fftw_free(input_);
}

void RealFft::Run() {
    // fftw_complex and std::complex<double> share their layout (both are two doubles, real first).
    fftw_execute_dft_r2c(static_cast<fftw_plan>(plan_), input_, reinterpret_cast<fftw_complex*>(output_));
}

std::size_t RealFft::PlansMade() {
    PlanCache& cache = Cache();
    const std::lock_guard<std::mutex> hold(cache.Lock);
    return cache.Plans.size();
}

} // namespace pelarion::graph
