#pragma once

#include "graph/fft_sizes.h"
#include "graph/picture_size.h"
#include "qc/quality_profile.h"

#include <optional>
#include <string>
#include <vector>

namespace pelarion::cli {

// Qc: one aligned line of quality figures per file.
enum class OutputFormat { Report, Tsv, Jsonl, Qc };

// What the command line asks for.
struct CliOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action What = Action::Run;
    // Why the command line is wrong, for UsageError.
    std::string Error;
    bool Recursive = false;
    // Files analysed at once; 0: as many as the machine has cores.
    unsigned Jobs = 0;
    OutputFormat Format = OutputFormat::Report;
    bool Progress = true;
    // --graphs: the folder for each file's pictures (none when empty), and their size in pixels.
    std::string GraphFolder;
    int GraphWidth = graph::kDefaultPictureWidth;
    int GraphHeight = graph::kDefaultPictureHeight;
    // How the pictures show the data, as the graphs window's choices: the spectrogram's FFT size (one of
    // graph::kOfferedFftSizes) and frequency axis, the levels in dBFS rather than per cent.
    std::size_t FftSize = graph::kDefaultFftSize;
    bool LogFrequency = false;
    bool Dbfs = false;
    // --qc (implied by --format qc, --profile and the limits): the quality figures in the rows; --silence:
    // their silence threshold. Profile: the limits a file is judged by, a named profile's with the limits
    // given on the command line in place of its own (without --profile, ebu-r128's).
    bool Quality = false;
    double SilenceDbfs = -60.0;
    std::optional<QualityProfile> Profile;
    std::vector<std::string> Paths;
};

// Reads the arguments after the program's name, as getopt_long does: options may come anywhere before "--";
// short options may be bundled, a value glued to its letter or following it ("-rj2", "-rj 2", "-j2",
// "-j 2" are one), a long option's value after "=" or following it ("--jobs=2", "--jobs 2").
CliOptions ParseOptions(const std::vector<std::string>& args);

// The pixels of one picture at most (128 MiB at four bytes a pixel; 8192x4096, say), and of all the
// pictures drawn at once: a picture is held whole while it is drawn and written.
inline constexpr long long kMostPicturePixels = 32LL << 20;
inline constexpr long long kMostPixelsDrawnAtOnce = 64LL << 20;

// The threads that draw pictures of width x height: one per analysing thread (jobs), fewer where their
// pictures together would pass kMostPixelsDrawnAtOnce; at least one.
unsigned DrawingThreads(unsigned jobs, int width, int height);

// The cores this process may run on (at least 1).
unsigned CoreCount();

} // namespace pelarion::cli
