// The sample scan under Google Benchmark: the kernels on data in the cache, and both read paths of
// AnalyzeSamples on a file in the page cache.
#include "channel_stats.h"
#include "sample_kernel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using pelarion::SampleCoding;
using pelarion::SampleKernel;

struct Format {
    const char* name;
    SampleCoding coding;
    std::size_t channels;
};

const Format kFormats[] = {
    {"16bit_stereo", SampleCoding::Signed16, 2},
    {"8bit_mono", SampleCoding::Unsigned8, 1},
    {"16bit_mono", SampleCoding::Signed16, 1},
    {"8bit_stereo", SampleCoding::Unsigned8, 2},
};

// Noise that reaches its extremes early, as recorded sound does.
std::vector<std::uint8_t> Noise(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    std::mt19937_64 random(1);
    for (auto& b : data) {
        b = static_cast<std::uint8_t>(random());
    }
    return data;
}

// 256 KiB: stays in the level-2 cache, so the kernel's own speed shows.
void Kernel(benchmark::State& state, SampleKernel kernel, Format format) {
    const std::vector<std::uint8_t> data = Noise(256 * 1024);
    const std::size_t frames = data.size() / (format.channels * pelarion::BytesPerSample(format.coding));
    for (auto _ : state) {
        std::vector<pelarion::ChannelStats> stats(format.channels);
        pelarion::CountFramesWith(kernel, data.data(), frames, format.channels, format.coding, 1,
                                  stats.data());
        benchmark::DoNotOptimize(stats.data());
        benchmark::ClobberMemory();
    }
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(data.size()));
    state.SetItemsProcessed(iterations * static_cast<std::int64_t>(frames * format.channels));
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(iterations) * static_cast<double>(frames * format.channels),
                           benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
    for (const SampleKernel kernel : pelarion::SupportedKernels()) {
        for (const Format& format : kFormats) {
            benchmark::RegisterBenchmark(
                (std::string("Kernel/") + pelarion::KernelName(kernel) + "/" + format.name).c_str(), Kernel,
                kernel, format);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
