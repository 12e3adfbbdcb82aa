// Times the graphs of a large WAV file as the window and the report tool get them: the streaming pass to
// the graph data (and when its first partial data arrive), then both pictures drawn offscreen and saved
// as PNG files. Prints each run and the medians, the peak resident memory and the graph data's size.
//
//   pelarion-bench-graphs [--mib N] [--runs N] [--dir DIR] [--fft N] [FILE]
//
// Without FILE it writes (once) DIR/graphs-<N>MiB.wav: N MiB of 16-bit stereo at 44.1 kHz, a sweep in
// one channel and tones with noise in the other. Run it twice for page-cached figures.
#include "graph_pass.h"
#include "graph_pictures.h"

#include <QGuiApplication>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void PutLE(std::vector<char>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// N MiB of sound that gives both graphs something to show.
void WriteSound(const std::string& path, std::uint64_t mib) {
    constexpr int kRate = 44100;
    const std::uint64_t bytes = mib << 20;
    const std::uint64_t frames = bytes / 4;
    std::vector<char> head;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    PutLE(head, 36 + bytes, 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(head, 16, 4);
    PutLE(head, 1, 2);
    PutLE(head, 2, 2);
    PutLE(head, kRate, 4);
    PutLE(head, kRate * 4, 4);
    PutLE(head, 4, 2);
    PutLE(head, 16, 2);
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    PutLE(head, bytes, 4);
    std::ofstream out(path, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::vector<std::int16_t> block;
    const double seconds = static_cast<double>(frames) / kRate;
    std::uint32_t noise = 1;
    double phase = 0.0;
    for (std::uint64_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / kRate;
        // A sweep from 100 Hz to 15 kHz over the whole file, slowly swelling and fading.
        phase += 2.0 * std::numbers::pi * (100.0 + 14900.0 * t / seconds) / kRate;
        const double left = (0.3 + 0.5 * std::abs(std::sin(t / 7.0))) * std::sin(phase);
        noise = noise * 1664525U + 1013904223U;
        const double hiss = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.05;
        const double right = 0.3 * std::sin(2.0 * std::numbers::pi * 440.0 * t) + hiss;
        block.push_back(static_cast<std::int16_t>(std::lround(left * 32767.0)));
        block.push_back(static_cast<std::int16_t>(std::lround(right * 32767.0)));
        if (block.size() == (std::size_t{1} << 20) || f + 1 == frames) {
            out.write(reinterpret_cast<const char*>(block.data()),
                      static_cast<std::streamsize>(block.size() * 2));
            block.clear();
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    std::uint64_t mib = 250;
    int runs = 5;
    std::string dir = std::filesystem::temp_directory_path().string();
    std::string file;
    pelarion::GraphOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mib" && hasValue) {
            mib = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--runs" && hasValue) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (arg == "--fft" && hasValue) {
            options.FftSize = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg.rfind("--", 0) != 0) {
            file = arg;
        } else {
            std::fprintf(stderr,
                         "usage: pelarion-bench-graphs [--mib N] [--runs N] [--dir DIR] [--fft N] [FILE]\n");
            return 2;
        }
    }
    if (file.empty()) {
        file = dir + "/graphs-" + std::to_string(mib) + "MiB.wav";
        if (!std::filesystem::exists(file) || std::filesystem::file_size(file) != 44 + (mib << 20)) {
            std::printf("writing %s\n", file.c_str());
            WriteSound(file, mib);
        }
    }
    std::printf("%s, %.1f MiB, FFT %zu\n", file.c_str(),
                static_cast<double>(std::filesystem::file_size(file)) / 1048576.0, options.FftSize);
    std::printf("%4s %10s %12s %10s %12s %10s\n", "run", "first ms", "data ms", "levels ms", "spectro. ms",
                "total ms");
    std::vector<double> firsts, passes, levelsTimes, spectrumTimes, totals;
    std::uint64_t dataBytes = 0;
    for (int run = 1; run <= runs; ++run) {
        const Clock::time_point start = Clock::now();
        double first = -1.0;
        pelarion::GraphProgress progress;
        progress.Update = [&](const pelarion::GraphData&) {
            if (first < 0) {
                first = MsSince(start);
            }
        };
        const pelarion::GraphData data = pelarion::ComputeGraphData(file, options, progress);
        const double pass = MsSince(start);
        if (data.Status != pelarion::GraphStatus::Done) {
            std::fprintf(stderr, "%s\n", data.Reason.c_str());
            return 1;
        }
        dataBytes = data.Bytes();
        pelarion::render::GraphView view;
        view.Title = std::filesystem::path(file).filename().string();
        QString error;
        const Clock::time_point levelsStart = Clock::now();
        if (!pelarion::render::SavePng(pelarion::render::DrawLevels(data, view),
                                       QString::fromStdString(dir + "/bench-levels.png"), error)) {
            std::fprintf(stderr, "%s\n", error.toStdString().c_str());
            return 1;
        }
        const double levels = MsSince(levelsStart);
        const Clock::time_point spectrumStart = Clock::now();
        if (!pelarion::render::SavePng(pelarion::render::DrawSpectrogram(data, view),
                                       QString::fromStdString(dir + "/bench-spectrogram.png"), error)) {
            std::fprintf(stderr, "%s\n", error.toStdString().c_str());
            return 1;
        }
        const double spectrum = MsSince(spectrumStart);
        const double total = MsSince(start);
        std::printf("%4d %10.1f %12.1f %10.1f %12.1f %10.1f\n", run, first, pass, levels, spectrum, total);
        firsts.push_back(first);
        passes.push_back(pass);
        levelsTimes.push_back(levels);
        spectrumTimes.push_back(spectrum);
        totals.push_back(total);
    }
    std::printf("%4s %10.1f %12.1f %10.1f %12.1f %10.1f\n", "med", Median(firsts), Median(passes),
                Median(levelsTimes), Median(spectrumTimes), Median(totals));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("graph data %.1f MiB, peak resident %.1f MiB\n", static_cast<double>(dataBytes) / 1048576.0,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
