// The sample scan under Google Benchmark: the kernels on data in the cache, and both read paths of
// AnalyzeSamples on a file in the page cache.
#include "report/analysis_state.h"
#include "report/wav_header.h"
#include "scan/channel_stats.h"
#include "scan/kernels/sample_kernel.h"
#include "scan/sample_stats.h"
#include "stand_ins.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
    {"16bit_stereo", SampleCoding::Signed16, 2}, {"8bit_mono", SampleCoding::Unsigned8, 1},
    {"16bit_mono", SampleCoding::Signed16, 1},   {"8bit_stereo", SampleCoding::Unsigned8, 2},
    {"16bit_6ch", SampleCoding::Signed16, 6},    {"24bit_stereo", SampleCoding::Signed24, 2},
    {"24bit_mono", SampleCoding::Signed24, 1},   {"24bit_8ch", SampleCoding::Signed24, 8},
    {"32bit_stereo", SampleCoding::Signed32, 2}, {"float32_stereo", SampleCoding::Float32, 2},
    {"float32_mono", SampleCoding::Float32, 1},  {"float32_6ch", SampleCoding::Float32, 6},
    {"float64_mono", SampleCoding::Float64, 1},  {"float64_stereo", SampleCoding::Float64, 2},
};

bool IsFloat(SampleCoding coding) {
    return coding == SampleCoding::Float32 || coding == SampleCoding::Float64;
}

// Noise that reaches its extremes early, as recorded sound does: random bytes for integers, random 16-bit
// values scaled to -1 to 1 for floats (as a converted recording holds them).
std::vector<std::uint8_t> Noise(std::size_t bytes, SampleCoding coding) {
    std::vector<std::uint8_t> data(bytes);
    std::mt19937_64 random(1);
    if (!IsFloat(coding)) {
        for (auto& b : data) {
            b = static_cast<std::uint8_t>(random());
        }
        return data;
    }
    const std::size_t width = pelarion::BytesPerSample(coding);
    for (std::size_t i = 0; i + width <= bytes; i += width) {
        const double value = static_cast<std::int16_t>(random()) / 32768.0;
        const auto single = static_cast<float>(value);
        std::memcpy(&data[i], width == 4 ? static_cast<const void*>(&single) : &value, width);
    }
    return data;
}

// The worst case for the extremes: 16-bit values that rise all the time, so that every block sets a new
// maximum and is searched again for its position.
std::vector<std::uint8_t> RisingRamp(std::size_t bytes) {
    std::vector<std::uint8_t> data(bytes);
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const auto value = static_cast<std::uint16_t>(i / 4 - 32768);
        data[i] = static_cast<std::uint8_t>(value);
        data[i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return data;
}

// 256 KiB: stays in the level-2 cache, so the kernel's own speed shows. Noise is counted on as one long
// file (its extremes settle after the first pieces, as in recorded sound); the ramp starts again each time,
// so that every block of it beats the running extremes.
void Kernel(benchmark::State& state, SampleKernel kernel, Format format, bool ramp) {
    const std::vector<std::uint8_t> data = ramp ? RisingRamp(256 * 1024) : Noise(256 * 1024, format.coding);
    const std::size_t frames = data.size() / (format.channels * pelarion::BytesPerSample(format.coding));
    std::vector<pelarion::ChannelStats> stats(format.channels);
    std::vector<pelarion::FloatChannelStats> floatStats(format.channels);
    std::int64_t firstFrame = 1;
    for (auto _ : state) {
        if (ramp) {
            stats.assign(format.channels, {});
            firstFrame = 1;
        }
        if (IsFloat(format.coding)) {
            pelarion::CountFloatFramesWith(kernel, data.data(), frames, format.channels, format.coding,
                                           firstFrame, floatStats.data());
            benchmark::DoNotOptimize(floatStats.data());
        } else {
            pelarion::CountFramesWith(kernel, data.data(), frames, format.channels, format.coding, firstFrame,
                                      stats.data());
            benchmark::DoNotOptimize(stats.data());
        }
        benchmark::ClobberMemory();
        firstFrame += static_cast<std::int64_t>(frames);
    }
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(data.size()));
    state.SetItemsProcessed(iterations * static_cast<std::int64_t>(frames * format.channels));
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(iterations) * static_cast<double>(frames * format.channels),
                           benchmark::Counter::kIsRate);
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A canonical WAV file of noise in the temporary folder, written once per format and removed at exit.
class NoiseFile {
public:
    NoiseFile(const Format& format, std::size_t sampleBytes) {
        path_ =
            (std::filesystem::temp_directory_path() / ("pelarion-bench-" + std::string(format.name) + ".wav"))
                .string();
        const auto width = static_cast<std::uint32_t>(pelarion::BytesPerSample(format.coding));
        const auto channels = static_cast<std::uint32_t>(format.channels);
        std::vector<std::uint8_t> bytes;
        bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
        PutLE(bytes, static_cast<std::uint32_t>(36 + sampleBytes), 4);
        bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        PutLE(bytes, 16, 4);
        PutLE(bytes, IsFloat(format.coding) ? 3 : 1, 2); // PCM or IEEE float
        PutLE(bytes, channels, 2);
        PutLE(bytes, 44100, 4);
        PutLE(bytes, 44100 * channels * width, 4);
        PutLE(bytes, channels * width, 2);
        PutLE(bytes, 8 * width, 2);
        bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
        PutLE(bytes, static_cast<std::uint32_t>(sampleBytes), 4);
        const std::vector<std::uint8_t> samples = Noise(sampleBytes, format.coding);
        bytes.insert(bytes.end(), samples.begin(), samples.end());
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~NoiseFile() { std::remove(path_.c_str()); }
    NoiseFile(const NoiseFile&) = delete;
    NoiseFile& operator=(const NoiseFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// AnalyzeHeader and AnalyzeSamples of a 64 MiB file in the page cache through one of the two paths, as a
// run does it (the state, with its kept buffers, lives across the iterations).
void Path(benchmark::State& state, bool whole, Format format) {
    constexpr std::size_t kSampleBytes = std::size_t{64} << 20;
    static std::map<std::string, std::unique_ptr<NoiseFile>> files;
    auto& file = files[format.name];
    if (!file) {
        file = std::make_unique<NoiseFile>(format, kSampleBytes);
    }
    pelarion::test::FixedPlatform memory(whole ? pelarion::kFreeMemoryCap : 0);
    memory.RealClock = true; // reads the clock as a run does
    pelarion::AnalysisState analysis;
    analysis.System = &memory;
    analysis.SelectedFiles = {file->Path()};
    pelarion::test::SilentView view;
    for (auto _ : state) {
        analysis.ResultText.clear();
        pelarion::AnalyzeHeader(analysis, view, 0);
        pelarion::AnalyzeSamples(analysis, view);
        benchmark::DoNotOptimize(analysis.ResultText.data());
    }
    const auto iterations = static_cast<std::int64_t>(state.iterations());
    state.SetBytesProcessed(iterations * static_cast<std::int64_t>(kSampleBytes));
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(iterations) *
                               static_cast<double>(kSampleBytes / pelarion::BytesPerSample(format.coding)),
                           benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--kernel") {
        // The kernel a scan uses on this processor, for the tables of compare.sh.
        std::puts(pelarion::KernelName(pelarion::ActiveKernel()));
        return 0;
    }
    for (const SampleKernel kernel : pelarion::SupportedKernels()) {
        for (const Format& format : kFormats) {
            benchmark::RegisterBenchmark(
                (std::string("Kernel/") + pelarion::KernelName(kernel) + "/" + format.name).c_str(), Kernel,
                kernel, format, false);
        }
        benchmark::RegisterBenchmark(
            (std::string("Kernel/") + pelarion::KernelName(kernel) + "/16bit_stereo_rising_ramp").c_str(),
            Kernel, kernel, kFormats[0], true);
    }
    for (const Format& format : {kFormats[0], kFormats[1]}) {
        for (const bool whole : {true, false}) {
            benchmark::RegisterBenchmark(
                (std::string("Path/") + (whole ? "whole_file" : "block_wise") + "/" + format.name).c_str(),
                Path, whole, format)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
