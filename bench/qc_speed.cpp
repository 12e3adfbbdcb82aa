// Times the quality pass on a file beside libebur128 fed by libsndfile (integrated, range, momentary,
// short-term and true peak), both over the same file, and prints the figures of each so that they can be
// compared.
//
//   pelarion-qc-speed FILE [RUNS] [THREADS] [ONLY]
//
// THREADS 1: the pass on one thread. ONLY "ours" leaves libebur128 out, "theirs" the pass (a program of
// libebur128 alone, for bench/compare_qc.sh).
#include "format/wav_format.h"
#include "io/data_file.h"
#include "io/file_error.h"
#include "qc/quality_pass.h"
#include "run/thread_budget.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool OursOnce(const std::string& path, pelarion::ThreadBudget* budget, pelarion::FileQuality& quality) {
    pelarion::DataFile file;
    std::error_code error;
    if (!file.Open(path, error)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), pelarion::ErrorText(error).c_str());
        return false;
    }
    const pelarion::WavFormat format = pelarion::ReadWavFormat(file);
    quality = pelarion::MeasureQuality(file, format, {}, {nullptr, budget});
    return quality.Measured;
}

struct TheirFigures {
    double Integrated = 0.0, Range = 0.0, Momentary = -HUGE_VAL, ShortTerm = -HUGE_VAL;
    std::vector<double> TruePeaks;
};

bool TheirsOnce(const std::string& path, TheirFigures& figures) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const auto channels = static_cast<unsigned>(info.channels);
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(channels, static_cast<unsigned long>(info.samplerate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S |
                         EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    // 100 ms at a time, so that the momentary and short-term maxima can be read as they pass.
    const auto step = static_cast<sf_count_t>((info.samplerate + 5) / 10);
    std::vector<float> block(static_cast<std::size_t>(step) * channels);
    double value = 0.0;
    for (sf_count_t got; (got = sf_readf_float(file.get(), block.data(), step)) > 0;) {
        ebur128_add_frames_float(state.get(), block.data(), static_cast<std::size_t>(got));
        if (ebur128_loudness_momentary(state.get(), &value) == EBUR128_SUCCESS) {
            figures.Momentary = std::max(figures.Momentary, value);
        }
        if (ebur128_loudness_shortterm(state.get(), &value) == EBUR128_SUCCESS) {
            figures.ShortTerm = std::max(figures.ShortTerm, value);
        }
    }
    ebur128_loudness_global(state.get(), &figures.Integrated);
    ebur128_loudness_range(state.get(), &figures.Range);
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0.0;
        ebur128_true_peak(state.get(), c, &peak);
        figures.TruePeaks.push_back(20.0 * std::log10(peak));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS] [THREADS] [ours|theirs]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // One thread: a budget whose only place is taken.
    pelarion::ThreadBudget single(1);
    pelarion::ThreadBudget* budget = nullptr;
    if (argc > 3 && std::atoi(argv[3]) == 1) {
        single.Acquire();
        budget = &single;
    }

    const std::string only = argc > 4 ? argv[4] : "";
    pelarion::FileQuality ours;
    double best = HUGE_VAL;
    for (int i = 0; i < (only == "theirs" ? 0 : runs); ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!OursOnce(path, budget, ours)) {
            return 1;
        }
        best = std::min(best, Seconds(start));
    }
    if (only != "theirs") {
        std::printf("pelarion   best of %d: %8.3f s   I %.2f LUFS  LRA %.2f LU  M %.2f  S %.2f  TP", runs,
                    best, ours.IntegratedLufs, ours.LoudnessRangeLu, ours.MaxMomentaryLufs,
                    ours.MaxShortTermLufs);
        for (const auto& channel : ours.Channels) {
            std::printf(" %.2f", channel.TruePeakDbtp);
        }
        std::printf(" dBTP (%dx)\n", ours.Oversampling);
    }

    if (only == "ours") {
        return 0;
    }
    TheirFigures theirs;
    const auto start = std::chrono::steady_clock::now();
    if (!TheirsOnce(path, theirs)) {
        return 1;
    }
    std::printf("libebur128 one run:  %8.3f s   I %.2f LUFS  LRA %.2f LU  M %.2f  S %.2f  TP", Seconds(start),
                theirs.Integrated, theirs.Range, theirs.Momentary, theirs.ShortTerm);
    for (const double peak : theirs.TruePeaks) {
        std::printf(" %.2f", peak);
    }
    std::printf(" dBTP\n");
    return 0;
}
